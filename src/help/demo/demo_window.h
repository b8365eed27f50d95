#pragma once
// The demonstration window: one step at a time, its picture of the main
// window, its explanation, where the user stands, and the buttons to go back,
// on and to close.
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kx::demo {

class DemoWindow : public QWidget {
    Q_OBJECT
public:
    // The pictures are read from `pictureFolder`; a step whose picture is
    // missing shows its text only.
    explicit DemoWindow(const QString &pictureFolder, QWidget *parent = nullptr);

    // The step shown, from 0.
    int step() const { return step_; }
    void showStep(int index);

    QLabel *title() const { return title_; }
    QLabel *picture() const { return picture_; }
    QLabel *text() const { return text_; }
    QLabel *indicator() const { return indicator_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *nextButton() const { return next_; }
    QPushButton *closeButton() const { return close_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitPicture();

    QString pictureFolder_;
    int step_ = 0;
    QPixmap pixmap_;
    QLabel *title_;
    QLabel *picture_;
    QLabel *text_;
    QLabel *indicator_;
    QPushButton *back_;
    QPushButton *next_;
    QPushButton *close_;
};

} // namespace kx::demo
