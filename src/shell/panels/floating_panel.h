#pragma once
// What the three floating panels (the aggregate-grade picture, the detail panel
// and the sieve calculator) share: dragging with the left button within the
// main window's limits, the popup of a right-button release, the double click
// on the bare surface, the hand cursor and the close mark of the close buttons.
//
// A drag lasts from a left-button press on the panel or on one of its labels
// to the next left-button release; the pressed control keeps the mouse until
// then. Positions are in twips: the pointer relative to the control that got
// the event, the panel in its parent, the window's outer size.
#include "analysis/panel_drag.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

class QCursor;
class QIcon;
class QPushButton;
class QWidget;

namespace kx {

class FloatingPanel : public QObject {
    Q_OBJECT
public:
    explicit FloatingPanel(QWidget *panel);

    // Right-button release on the bare surface; nothing when empty.
    std::function<void()> popup;
    // Double click on the bare surface; when empty a double click is a press.
    std::function<void()> doubleClick;
    // The pointer over the bare surface becomes the hand cursor at every move.
    bool handCursor = false;

    // A label that moves with the panel: a left press grabs the panel, a move
    // runs `yidong` with the pointer relative to the label, a left release
    // ends the drag; a right release opens `labelPopup` if it is set.
    void addLabel(QWidget *label, std::function<void(double x, double y)> yidong,
                  std::function<void()> labelPopup = {});
    // A control on the panel that takes no part: it starts no drag and opens no menu.
    void addInert(QWidget *control);
    // The close button: the close mark, and over it the panel's pointer is the default.
    void addCloseButton(QPushButton *button);

    // The handlers, with the buttons as 1 left, 2 right, 4 middle.
    void MouseDown(int button, double x, double y); // grab
    void MouseMove(double x, double y);             // drag step, nothing unless dragging
    void MouseUp(int button);                       // release

    QWidget *panel() const { return panel_; }
    DragGrip grip;        // qidian_x, qidian_y
    bool tuodong = false; // the panel follows the pointer

    // The 32 x 32 open hand, hot spot (16, 14), and the 13 x 13 close mark, drawn here.
    static QCursor handPointer();
    static QIcon closeMark();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Label {
        std::function<void(double, double)> yidong;
        std::function<void()> popup;
    };
    QWidget *panel_;
    QHash<QObject *, Label> labels_;
    QSet<QObject *> inert_;
    QSet<QObject *> closeButtons_;
};

} // namespace kx
