#pragma once
// The notes frame `Frame1` in the chart's place: the heading `Label3`(1) and
// the notes `Label3`(0, 2..6), shown top to bottom in the order 1, 0, 5, 2,
// 3, 4, 6, each as tall as its text needs; hidden at start.
#include "shell/controls.h"

#include <QFrame>

class QLabel;

namespace kx {

class NotesFrame : public QFrame {
    Q_OBJECT
public:
    NotesFrame(QWidget *parent, SheetBuilder &b);

    ControlArray<QLabel, 0, 6> Label3;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Sizes each note to its text and keeps it clear of the one above.
    void layNotes();
};

} // namespace kx
