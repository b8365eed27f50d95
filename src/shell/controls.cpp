#include "shell/controls.h"

#include "shell/vbcolor.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kx {

QRect toPixels(const Twips &t)
{
    return QRect(twipsToPixels(t.left), twipsToPixels(t.top), twipsToPixels(t.width), twipsToPixels(t.height));
}

QString controlKey(const QString &name, int index)
{
    return index < 0 ? name : name + QLatin1Char('_') + QString::number(index);
}

void ControlRegistry::add(QWidget *w, const QString &name, int index)
{
    const QString k = controlKey(name, index);
    Q_ASSERT(!controls_.contains(k));
    w->setObjectName(k);
    controls_.insert(k, w);
}

QLabel *SheetBuilder::label(QWidget *parent, const QString &name, int index, const QString &text, const Twips &at,
                            uint32_t back, uint32_t fore)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    place(l, name, index, at);
    if (back != kNone)
        setBackColor(l, back);
    setForeColor(l, fore);
    return l;
}

QLabel *SheetBuilder::label(QWidget *parent, const QString &name, int index, const QString &text, const Twips &at)
{
    return label(parent, name, index, text, at, kNone, kBlack);
}

QLineEdit *SheetBuilder::box(QWidget *parent, const QString &name, int index, const Twips &at, const QString &text)
{
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    e->setTextMargins(0, 0, 0, 0);
    e->setMaxLength(1 << 24); // no practical limit: a stored text comes back whole
    e->setText(text);
    place(e, name, index, at);
    setBackColor(e, kBoxBack);
    setForeColor(e, kBoxFore);
    return e;
}

QCheckBox *SheetBuilder::check(QWidget *parent, const QString &name, int index, const QString &caption, const Twips &at)
{
    auto *c = new QCheckBox(caption, parent);
    place(c, name, index, at);
    return c;
}

QPushButton *SheetBuilder::button(QWidget *parent, const QString &name, int index, const QString &caption,
                                  const Twips &at)
{
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    place(b, name, index, at);
    return b;
}

QFrame *SheetBuilder::frame(QWidget *parent, const QString &name, int index, const Twips &at, uint32_t back,
                            bool border)
{
    auto *fr = new QFrame(parent);
    frameStyle(fr, name, index, at, back, border);
    return fr;
}

void SheetBuilder::frameStyle(QFrame *fr, const QString &name, int index, const Twips &at, uint32_t back, bool border)
{
    if (border)
        fr->setFrameStyle(QFrame::Box | QFrame::Plain);
    place(fr, name, index, at);
    if (back != kNone)
        setBackColor(fr, back);
}

void SheetBuilder::place(QWidget *w, const QString &name, int index, const Twips &at)
{
    w->setGeometry(toPixels(at));
    w->setVisible(true); // its own flag: shown unless hidden later
    registry_.add(w, name, index);
}

} // namespace kx
