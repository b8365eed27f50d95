/*
 * Turns design geometry in twips into pixels, keeps controls and menu items findable by name and
 * element index, moves text into and out of the widgets that hold it, and codes mouse buttons and
 * modifier keys as bit sums. SheetBuilder creates each kind of control on its parent, and each one
 * goes through place(), which sets its geometry, switches its own visible flag on and registers it
 * under its key, which also becomes its object name.
 */
#include "shell/controls.h"

#include "shell/vbcolor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kx {

QRect toPixels(const Twips &t)
{
    // Each value is converted on its own, rounding to the nearest pixel: 1440 twips gives (1440 +
    // 7) / 15 = 96.
    return QRect(twipsToPixels(t.left), twipsToPixels(t.top), twipsToPixels(t.width), twipsToPixels(t.height));
}

QString controlKey(const QString &name, int index)
{
    // ("Text20", 3) gives "Text20_3"; any negative index gives the bare name.
    return index < 0 ? name : name + QLatin1Char('_') + QString::number(index);
}

void ControlRegistry::add(QWidget *w, const QString &name, int index)
{
    const QString k = controlKey(name, index);
    // A repeated key stops debug builds; otherwise the later control replaces the earlier one in
    // the table.
    Q_ASSERT(!controls_.contains(k));
    // The object name equals the key, so Qt's own name lookups find the control under the same
    // name.
    w->setObjectName(k);
    controls_.insert(k, w);
}

void MenuRegistry::add(QAction *item, QMenu *menu, const QString &name, int index)
{
    const QString k = controlKey(name, index);
    Q_ASSERT(!items_.contains(k));
    item->setObjectName(k);
    items_.insert(k, item);
    if (menu) {
        menu->setObjectName(k);
        menus_.insert(k, menu);
    }
}

void MenuRegistry::remove(const QString &name, int index)
{
    const QString k = controlKey(name, index);
    // An unknown key does nothing; the menu is dropped from the table but not deleted here.
    if (QAction *a = items_.take(k)) {
        menus_.remove(k);
        delete a;
    }
}

QString boxText(const QWidget *box)
{
    if (auto *l = qobject_cast<const QLabel *>(box))
        return l->text();
    if (auto *e = qobject_cast<const QLineEdit *>(box))
        return e->text();
    if (auto *c = qobject_cast<const QCheckBox *>(box))
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *c = qobject_cast<const QComboBox *>(box))
        return c->currentText();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(box))
        return t->toPlainText();
    // Any other kind of widget reads as an empty text.
    return {};
}

void setBoxText(QWidget *box, const QString &text)
{
    if (auto *l = qobject_cast<QLabel *>(box)) {
        // Comparing first means an equal text leaves the label, box or editor untouched, so
        // nothing is signalled and a caret stays where it is.
        if (l->text() != text)
            l->setText(text);
    } else if (auto *e = qobject_cast<QLineEdit *>(box)) {
        if (e->text() != text)
            e->setText(text);
    } else if (auto *c = qobject_cast<QCheckBox *>(box)) {
        // A check-box column holds 0 or 1; anything else shows clear.
        c->setChecked(text.trimmed() == QLatin1String("1"));
    } else if (auto *c = qobject_cast<QComboBox *>(box)) {
        // The combo box is set even when its text is already equal.
        c->setEditText(text);
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(box)) {
        if (t->toPlainText() != text)
            t->setPlainText(text);
    }
}

void setEnabledIfChanged(QWidget *w, bool enabled)
{
    if (w->isEnabled() != enabled)
        w->setEnabled(enabled);
}

void setVisibleIfChanged(QWidget *w, bool visible)
{
    // isHidden equal to visible means the widget's own flag is the opposite of what is asked, the
    // only case that needs a call; a hidden parent does not count.
    if (w->isHidden() == visible)
        w->setVisible(visible);
}

int buttonCode(Qt::MouseButtons buttons)
{
    // Left and right together give 1 | 2 = 3.
    int code = 0;
    if (buttons & Qt::LeftButton)
        code |= 1;
    if (buttons & Qt::RightButton)
        code |= 2;
    if (buttons & Qt::MiddleButton)
        code |= 4;
    return code;
}

int shiftCode(Qt::KeyboardModifiers modifiers)
{
    // Ctrl with Shift gives 3; other modifiers add nothing.
    int code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= 1;
    if (modifiers & Qt::ControlModifier)
        code |= 2;
    if (modifiers & Qt::AltModifier)
        code |= 4;
    return code;
}

QLabel *SheetBuilder::label(QWidget *parent, const QString &name, int index, const QString &text, const Twips &at,
                            uint32_t back, uint32_t fore)
{
    auto *l = new QLabel(parent);
    // Plain text, so a stored text that looks like markup shows as written.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    place(l, name, index, at);
    // kNone keeps the label's inherited background.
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
    // No frame and no margins, so the text fills the whole design rectangle.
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
    // Not an auto-default button, so Enter in a box does not press it; focus comes by Tab only, so
    // a click leaves focus where it was.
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
    // Without a border the frame draws no edge, only its optional background.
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
