/*
 * Maps a mouse-button release on a sheet control to the pop-up it opens and, for the bin menu, the
 * bin it acts on. It also builds the two bin-menu captions and the proportion text that a stop
 * switch writes. Every popup function returns the default None choice unless the button equals
 * kRightButton.
 */
#include "menus.h"

namespace kx {

PopupChoice popupForPlain(int button)
{
    return button == kRightButton ? PopupChoice{Popup::Jisuan, 0} : PopupChoice{};
}

PopupChoice popupForHecheng(int index, int button, bool editMode)
{
    if (button != kRightButton)
        return {};
    if (index == 20 && editMode)
        return {Popup::Kuangzhuanhuan, 0};
    return {Popup::Jisuan, 0};
}

PopupChoice popupForLabel2(int index, int button, bool editMode)
{
    if (button != kRightButton)
        return {};
    if (index == 46)
        return editMode ? PopupChoice{Popup::Kuangzhuanhuan, 0} : PopupChoice{Popup::Jisuan, 0};
    // Even indexes from 28 to 40 give bins 1 to 7, for example 28 → 1, 34 → 4 and 40 → 7; odd
    // indexes in that span fall through to the calculation menu.
    if (index >= 28 && index <= 40 && index % 2 == 0)
        return {Popup::Fuzhicang, (index - 26) / 2};
    return {Popup::Jisuan, 0};
}

PopupChoice popupForCheck2(int index, int button)
{
    if (button != kRightButton)
        return {};
    return {Popup::Fuzhicang, index};
}

std::array<std::string, 2> fuzhicangCaptions(int bin)
{
    const std::string n = std::to_string(bin);
    return {"复制" + n + "#仓筛分数据(&S)", n + "#仓使用“粘贴板”筛分数据(&T)"};
}

std::optional<std::string> stopSwitchProportion(bool editMode, bool ticked,
                                                std::string_view proportion)
{
    if (!editMode)
        return std::nullopt;
    if (ticked)
        return std::string("停用");
    // Only the exact text "停用" is replaced; any other proportion stays as it is and gives no new
    // text.
    if (proportion == "停用")
        return std::string("0");
    return std::nullopt;
}

} // namespace kx
