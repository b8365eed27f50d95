#pragma once
// Choices behind the sheet's stop switches and right-click menus.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// The pop-up that a mouse-button release opens; None for any button but the
// right one (2).
enum class Popup { None, Jisuan, Kuangzhuanhuan, Fuzhicang };

struct PopupChoice {
    Popup menu = Popup::None;
    int bin = 0; // the bin of Fuzhicang, 1..7
    friend bool operator==(const PopupChoice &, const PopupChoice &) = default;
};

inline constexpr int kRightButton = 2;

// Labels and cells that always open the calculation menu.
PopupChoice popupForPlain(int button);
// hecheng(Index): the total (20) opens the rescale menu in edit mode.
PopupChoice popupForHecheng(int index, int button, bool editMode);
// Label2(Index): 46 as the total; 28, 30, .., 40 the bin menu of bin (Index - 26) / 2.
PopupChoice popupForLabel2(int index, int button, bool editMode);
// Check2(Index): the bin menu of bin Index, in any mode.
PopupChoice popupForCheck2(int index, int button);

// Captions of fuzhicang1(0) and fuzhicang1(1) for a bin.
std::array<std::string, 2> fuzhicangCaptions(int bin);

// Check2.Click: the new text of Text20(Index), if any. In edit mode a ticked
// stop switch writes "停用" and an unticked one turns exactly "停用" into
// "0"; view mode leaves the proportion alone.
std::optional<std::string> stopSwitchProportion(bool editMode, bool ticked,
                                                std::string_view proportion);

} // namespace kx
