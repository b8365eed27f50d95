#pragma once
// Colours as the sheet stores them: 32-bit values 0x00BBGGRR (red in the low
// byte). Every conversion to and from Qt's colours goes through here.
#include <QColor>

#include <cstdint>

class QWidget;

namespace kx {

inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;

constexpr uint32_t rgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 |
           static_cast<uint32_t>(b & 0xFF) << 16;
}

QColor vbColor(uint32_t bgr);
uint32_t toVbColor(const QColor &c);

// Back colour: the widget's own filled background (text boxes: their base).
void setBackColor(QWidget *w, uint32_t bgr);
uint32_t backColor(const QWidget *w);
// Fore colour: the colour of the widget's text.
void setForeColor(QWidget *w, uint32_t bgr);
uint32_t foreColor(const QWidget *w);

} // namespace kx
