#pragma once
// Our tooltip control: a top-level window that shows a plain or a balloon tip
// over one tool (a control, or a rectangle of its window), with a title line
// and a standard icon, its own colours, delays and font. Windows are known by
// handles, numbers that stand for a widget while it lives. No widget types in
// this header, so that classes without widgets can drive it.
#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace kx {

using WindowHandle = std::int32_t;

// The handle of a widget (made on first request); 0 for nullptr.
WindowHandle windowHandle(QWidget *w);
// The widget of a handle; nullptr once it is gone or for an unknown handle.
QWidget *windowFromHandle(WindowHandle h);

// A system colour index (COLOR_...) as 0x00BBGGRR from the platform palette; 0 for an unknown index.
std::uint32_t sysColor(int index);
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INFOBK = 24;

// Width of the primary screen in pixels, and its vertical dots per inch.
int screenWidthPixels();
int logPixelsY();

enum : int { TTS_ALWAYSTIP = 1, TTS_NOPREFIX = 2, TTS_BALLOON = 64 };
enum : int { TTI_NONE = 0, TTI_INFO = 1, TTI_WARNING = 2, TTI_ERROR = 3 };

struct TipRect {
    int left, top, right, bottom;
};
// The client rectangle of a window; false for a handle that stands for none.
bool clientRect(WindowHandle h, TipRect &rect);

class TipWindow {
public:
    // A top-level tip window with no parent widget: the returned object alone
    // owns and deletes it. nullptr when `parent` stands for no window.
    static std::unique_ptr<TipWindow> create(WindowHandle parent, int style);
    ~TipWindow();
    TipWindow(const TipWindow &) = delete;
    TipWindow &operator=(const TipWindow &) = delete;

    // The tip window that a handle stands for, if any.
    static TipWindow *fromHandle(WindowHandle h);

    WindowHandle handle() const;
    int style() const;
    WindowHandle tool() const;
    TipRect toolRect() const;
    bool shown() const;

    // Text wider than this breaks into several lines.
    void setMaxTipWidth(int pixels);
    // The tool: a rectangle of `tool`'s client area; `centred` puts the tip
    // centred below it instead of at the mouse pointer. Text lines end in "\r\n".
    void addTool(WindowHandle tool, const TipRect &rect, bool centred, const std::string &utf8Text);
    void setTitle(int icon, const std::string &utf8Title);
    void setColours(std::uint32_t fore, std::uint32_t back);
    // Milliseconds before the tip shows and while it stays; a negative value means the default.
    void setDelays(int initial, int autopop);
    // A font whose characters are `pixelHeight` pixels high, in the face as
    // given. Gives the font's number, 0 when it could not be made (the tip then
    // draws with the default font).
    int setFont(const std::string &face, int pixelHeight, bool bold, bool italic);

    // Shows the tip now, as a hover that lasted would; hides it.
    void popUp();
    void hide();

private:
    struct Impl;
    explicit TipWindow(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d_;
};

} // namespace kx
