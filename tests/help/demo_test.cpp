// The demonstration program: its window steps through every step and back,
// shows each step's picture from the program folder (or its text alone when
// the picture is missing) and ends with its close button; the build ships the
// program and the pictures in the help folder.
#include "help/demo/demo_steps.h"
#include "help/demo/demo_window.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace kx::demo;

namespace {

const QString kPictures = QStringLiteral(KX_PROGRAM_DIR "/帮助/演示");

int stepCount()
{
    return static_cast<int>(steps().size());
}

// What the window shows for step `index`; `withPicture` whether its picture shows.
void expectStep(const DemoWindow &w, int index, bool withPicture)
{
    SCOPED_TRACE(index);
    EXPECT_EQ(w.step(), index);
    EXPECT_EQ(w.title()->text(), QString::fromUtf8(steps()[index].title));
    EXPECT_EQ(w.text()->text(), QString::fromUtf8(steps()[index].text));
    EXPECT_EQ(w.indicator()->text(), QStringLiteral("第 %1 步, 共 %2 步").arg(index + 1).arg(stepCount()));
    EXPECT_EQ(w.backButton()->isEnabled(), index > 0);
    EXPECT_EQ(w.nextButton()->isEnabled(), index < stepCount() - 1);
    EXPECT_EQ(w.picture()->isVisible(), withPicture);
    EXPECT_EQ(!w.picture()->pixmap().isNull(), withPicture);
    EXPECT_TRUE(w.text()->isVisible());
}

} // namespace

TEST(Demo, StepsForwardAndBackThroughEveryStepWithItsPicture)
{
    DemoWindow w(kPictures);
    w.show();
    for (QLabel *label : {w.title(), w.picture(), w.text(), w.indicator()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    expectStep(w, 0, true);
    w.backButton()->click(); // disabled on the first step: nothing happens
    expectStep(w, 0, true);
    for (int i = 1; i < stepCount(); ++i) {
        w.nextButton()->click();
        expectStep(w, i, true);
    }
    w.nextButton()->click(); // disabled on the last step
    expectStep(w, stepCount() - 1, true);
    for (int i = stepCount() - 2; i >= 0; --i) {
        w.backButton()->click();
        expectStep(w, i, true);
    }
}

TEST(Demo, MissingPicturesShowTheTextAlone)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    DemoWindow w(empty.path());
    w.show();
    expectStep(w, 0, false);
    w.nextButton()->click();
    expectStep(w, 1, false);
}

TEST(Demo, TheCloseButtonEndsIt)
{
    DemoWindow w(kPictures);
    w.show();
    ASSERT_TRUE(w.isVisible());
    w.nextButton()->click();
    w.closeButton()->click();
    EXPECT_FALSE(w.isVisible());
}

TEST(Demo, TheProgramFolderShipsTheProgramAndEveryPicture)
{
    namespace fs = std::filesystem;
    const fs::path program = fs::path(KX_PROGRAM_DIR) / "帮助" / "Gradalis演示";
    ASSERT_TRUE(fs::is_regular_file(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    for (int n = 1; n <= stepCount(); ++n) {
        const QString file = kPictures + QLatin1Char('/') + QString::fromStdString(pictureName(n));
        const QImage image(file);
        EXPECT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_GT(image.width(), 600) << file.toStdString();
    }
    EXPECT_EQ(pictureName(1), "step01.png");
    EXPECT_EQ(pictureName(12), "step12.png");
}
