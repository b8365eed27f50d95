#pragma once
// The bookkeeping of the window's controls: geometry in twips, the registry
// that finds a control by its name for tests and accessibility, typed arrays
// of control elements, and the builder that creates, places and registers
// controls.
#include <QHash>
#include <QRect>
#include <QString>
#include <Qt>

#include <array>
#include <cstdint>

class QAction;
class QCheckBox;
class QFrame;
class QMenu;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kx {

// Geometry in twips of the parent's client area (15 twips per pixel).
struct Twips {
    int left, top, width, height;
};
constexpr int twipsToPixels(int twips) { return (twips >= 0 ? twips + 7 : twips - 7) / 15; }
QRect toPixels(const Twips &t);

// The registered name of a control: its name, with "_" and the element index
// for an element of a control array ("Text20_3"); index -1 is a single control.
QString controlKey(const QString &name, int index);

// Every control of the window by its registered name. Code reaches controls
// through the typed members of the sheet and the panels; names are looked up
// here by tests and by the sheet binding the store's columns.
class ControlRegistry {
public:
    void add(QWidget *w, const QString &name, int index);
    QWidget *find(const QString &name, int index = -1) const { return controls_.value(controlKey(name, index)); }

private:
    QHash<QString, QWidget *> controls_;
};

// The window's menu items and menus by their registered names; the menus that
// change while the program runs (the type and preset items) add and remove
// their items here.
class MenuRegistry {
public:
    // A menu's own item carries the menu's name too.
    void add(QAction *item, QMenu *menu, const QString &name, int index);
    QAction *item(const QString &name, int index = -1) const { return items_.value(controlKey(name, index)); }
    QMenu *menu(const QString &name, int index = -1) const { return menus_.value(controlKey(name, index)); }
    // Deletes the item (and forgets its menu, if it has one).
    void remove(const QString &name, int index);

private:
    QHash<QString, QAction *> items_;
    QHash<QString, QMenu *> menus_;
};

// Text of a label, text box, combo box or check box ("0" / "1"), as the
// navigator exchanges it; setBoxText leaves an equal text untouched.
QString boxText(const QWidget *box);
void setBoxText(QWidget *box, const QString &text);

// Property writes that leave an unchanged widget untouched.
void setEnabledIfChanged(QWidget *w, bool enabled);
void setVisibleIfChanged(QWidget *w, bool visible);

// Mouse buttons as the handlers take them: 1 left, 2 right, 4 middle, added
// up for several; and Shift 1, Ctrl 2, Alt 4.
int buttonCode(Qt::MouseButtons buttons);
int shiftCode(Qt::KeyboardModifiers modifiers);

// The elements First..Last of a control array, by their element index. An
// index the array does not hold throws std::out_of_range; an element inside
// the range that the design leaves out is nullptr.
template <class T, int First, int Last>
class ControlArray {
public:
    static constexpr int first = First;
    static constexpr int last = Last;
    T *operator[](int index) const { return items_.at(static_cast<size_t>(index - First)); }
    T *&at(int index) { return items_.at(static_cast<size_t>(index - First)); }

private:
    std::array<T *, Last - First + 1> items_{};
};

// Creates controls on a parent with their design geometry and colours, names
// them and registers them.
class SheetBuilder {
public:
    explicit SheetBuilder(ControlRegistry &registry) : registry_(registry) {}

    QLabel *label(QWidget *parent, const QString &name, int index, const QString &text, const Twips &at,
                  uint32_t back, uint32_t fore);
    QLabel *label(QWidget *parent, const QString &name, int index, const QString &text, const Twips &at);
    QLineEdit *box(QWidget *parent, const QString &name, int index, const Twips &at, const QString &text);
    QCheckBox *check(QWidget *parent, const QString &name, int index, const QString &caption, const Twips &at);
    QPushButton *button(QWidget *parent, const QString &name, int index, const QString &caption, const Twips &at);
    // A frame, picture box or shape: a plain rectangle that may hold controls.
    QFrame *frame(QWidget *parent, const QString &name, int index, const Twips &at, uint32_t back, bool border);
    // Styles a frame (or a panel of its own class) as frame() does and places it.
    void frameStyle(QFrame *fr, const QString &name, int index, const Twips &at, uint32_t back, bool border);
    // Geometry, its own Visible flag on, the name registered.
    void place(QWidget *w, const QString &name, int index, const Twips &at);

private:
    ControlRegistry &registry_;
};

} // namespace kx
