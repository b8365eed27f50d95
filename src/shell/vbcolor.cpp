/*
 * Converts the sheet's 0x00BBGGRR values to QColor and back, and applies them to widgets as
 * palette colours. A back colour goes into the Window, Base and Button roles of every colour group
 * and turns on auto fill, so labels, frames, buttons and text boxes all paint it. A fore colour
 * goes only into the text roles of the active and inactive groups.
 */
#include "shell/vbcolor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace kx {

QColor vbColor(uint32_t bgr)
{
    const Rgb c = toRgb(bgr);
    return QColor(c.r, c.g, c.b);
}

uint32_t toVbColor(const QColor &c)
{
    return fromRgb(c.red(), c.green(), c.blue());
}

namespace {

bool isTextBox(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

} // namespace

void setBackColor(QWidget *w, uint32_t bgr)
{
    QPalette p = w->palette();
    const QColor c = vbColor(bgr);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c);
        p.setColor(group, QPalette::Base, c);
        p.setColor(group, QPalette::Button, c);
    }
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

uint32_t backColor(const QWidget *w)
{
    return toVbColor(w->palette().color(isTextBox(w) ? QPalette::Base : QPalette::Window));
}

void setForeColor(QWidget *w, uint32_t bgr)
{
    QPalette p = w->palette();
    const QColor c = vbColor(bgr);
    // Disabled text keeps the style's grey, so a disabled control still looks disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, c);
        p.setColor(group, QPalette::Text, c);
        p.setColor(group, QPalette::ButtonText, c);
    }
    w->setPalette(p);
}

uint32_t foreColor(const QWidget *w)
{
    return toVbColor(w->palette().color(QPalette::Active, isTextBox(w) ? QPalette::Text : QPalette::WindowText));
}

void setBackColorIfChanged(QWidget *w, uint32_t bgr)
{
    // This also runs when auto fill is off, since the palette may already hold the colour while
    // nothing paints it.
    if (backColor(w) != bgr || !w->autoFillBackground())
        setBackColor(w, bgr);
}

void setForeColorIfChanged(QWidget *w, uint32_t bgr)
{
    if (foreColor(w) != bgr)
        setForeColor(w, bgr);
}

} // namespace kx
