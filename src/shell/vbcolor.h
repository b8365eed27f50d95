#pragma once
// Colours of the window's controls: the sheet's 0x00BBGGRR values
// (base/colour.h) turned into Qt's colours and palettes, and back.
#include "base/colour.h"

#include <QColor>

#include <cstdint>

class QWidget;

namespace kx {

// The window's own colours (the calculation's colours are in base/colour.h).
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kBlue = 0xFF0000;
inline constexpr uint32_t kOlive = 0x808000;
inline constexpr uint32_t kGrey = 0x808080;
inline constexpr uint32_t kPale = 0xFFFFC0;       // even sieve rows, grid headers
inline constexpr uint32_t kBoxBack = kLavender;   // bound text boxes
inline constexpr uint32_t kBoxFore = kMagenta;
inline constexpr uint32_t kBlendBack = kLightYellow;
inline constexpr uint32_t kRatioBack = 0xC0E0FF;
inline constexpr uint32_t kShareRed = 0x0000C0;   // hot-screen shares
inline constexpr uint32_t kSelectionCaption = 0x0040C0;
inline constexpr uint32_t kNavigatorBack = 0xC0FFC0;
inline constexpr uint32_t kDetailBack = 0xE0E0E0; // the detail panel, the sieve calculator
inline constexpr uint32_t kNone = 0xFFFFFFFFu;    // no colour of its own

QColor vbColor(uint32_t bgr);
uint32_t toVbColor(const QColor &c);

// Back colour: the widget's own filled background (text boxes: their base).
void setBackColor(QWidget *w, uint32_t bgr);
uint32_t backColor(const QWidget *w);
// Fore colour: the colour of the widget's text.
void setForeColor(QWidget *w, uint32_t bgr);
uint32_t foreColor(const QWidget *w);

// The same, leaving a widget that already has the colour untouched (a new
// palette costs a repaint).
void setBackColorIfChanged(QWidget *w, uint32_t bgr);
void setForeColorIfChanged(QWidget *w, uint32_t bgr);

} // namespace kx
