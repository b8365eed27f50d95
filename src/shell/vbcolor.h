#pragma once
// Colours of the window's controls: the sheet's 0x00BBGGRR values
// (calc/colour.h) turned into Qt's colours and palettes, and back.
#include "calc/colour.h"

#include <QColor>

#include <cstdint>

class QWidget;

namespace kx {

inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;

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
