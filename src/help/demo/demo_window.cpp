/*
 * Shows the demonstration one step at a time in a window of labels and buttons. showStep is the
 * single place that changes the step: it fills the title, text and position labels, enables the
 * buttons and loads the step's picture. Resize events of the picture label rescale the loaded
 * picture to fit.
 */
#include "help/demo/demo_window.h"

#include "help/demo/demo_steps.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kx::demo {

namespace {

// Plain text format keeps the step texts from being read as rich text.
QLabel *plainLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

DemoWindow::DemoWindow(const QString &pictureFolder, QWidget *parent)
    : QWidget(parent),
      pictureFolder_(pictureFolder),
      title_(plainLabel(this, "biaoti")),
      picture_(plainLabel(this, "tupian")),
      text_(plainLabel(this, "shuoming")),
      indicator_(plainLabel(this, "buzhou")),
      back_(button(this, "shangyibu", QStringLiteral("上一步"))),
      next_(button(this, "xiayibu", QStringLiteral("下一步"))),
      close_(button(this, "guanbi", QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("DemoWindow"));
    setWindowTitle(QStringLiteral("Gradalis演示"));

    QFont big = title_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title_->setFont(big);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMinimumSize(320, 200);
    // The ignored size policy keeps the pixmap's own size from driving the layout, so the label
    // takes the space the layout gives it and the picture is scaled into that.
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    picture_->installEventFilter(this);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(indicator_);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(close_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(picture_, 1);
    layout->addWidget(text_);
    layout->addLayout(buttons);

    // No bounds check is needed here, because showStep ignores an index outside the steps.
    connect(back_, &QPushButton::clicked, this, [this] { showStep(step_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showStep(step_ + 1); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    resize(1100, 860);
    showStep(0);
}

void DemoWindow::showStep(int index)
{
    const int count = static_cast<int>(steps().size());
    if (index < 0 || index >= count)
        return;
    step_ = index;
    const Step &s = steps()[index];
    title_->setText(QString::fromUtf8(s.title));
    text_->setText(QString::fromUtf8(s.text));
    indicator_->setText(QStringLiteral("第 %1 步, 共 %2 步").arg(index + 1).arg(count));
    back_->setEnabled(index > 0);
    next_->setEnabled(index < count - 1);
    // Step index 0 loads step01.png; a missing or unreadable file leaves a null pixmap, which
    // hides the label.
    pixmap_.load(pictureFolder_ + QLatin1Char('/') + QString::fromStdString(pictureName(index + 1)));
    picture_->setVisible(!pixmap_.isNull());
    fitPicture();
}

bool DemoWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still handed on, so the label handles its own resize as usual.
    if (watched == picture_ && event->type() == QEvent::Resize)
        fitPicture();
    return QWidget::eventFilter(watched, event);
}

// The picture as large as its place allows, in its own proportions.
void DemoWindow::fitPicture()
{
    if (pixmap_.isNull()) {
        picture_->clear();
        return;
    }
    // Scaling keeps the proportions: a 1600×1000 picture in an 800×600 label becomes 800×500.
    picture_->setPixmap(pixmap_.scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace kx::demo
