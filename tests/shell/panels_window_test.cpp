// The floating panels on the main window: the sieve calculator with its data
// file, the sieve-data clipboard, the view switch, and real mouse drags of
// each panel, driven offscreen.
#include "support/fixture_db.h"
#include "support/other_program.h"
#include "support/scripted_dialogs.h"
#include "window_helpers.h"
#include "platform/files.h"
#include "shell/form1.h"
#include "shell/panels/chart_panel.h"
#include "shell/panels/detail_panel.h"
#include "shell/panels/spec_image_panel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>

using namespace kx;
using namespace kx::test;

namespace {

// A program folder with one recipe, removed at the end.
struct Folder : ProgramFolder {
    explicit Folder(const std::string &tag) : ProgramFolder(tag) { oneRecipe(); }
    ~Folder() { std::filesystem::remove_all(dir); }
    std::string file(const char *name) const { return (dir / name).string(); }
};

void showWindow(Form1 &f)
{
    f.show();
    QApplication::processEvents(); // the navigator opens after the first show
    QApplication::processEvents();
}

void closeWindow(Form1 &f)
{
    f.hide();
    f.timer("Timer1")->stop();
    f.timer("Timer4")->stop();
}

// The open pop-up menu among these, closing it; empty when none is open.
QString openPopup(const Form1 &f)
{
    QString shown;
    for (const char *name : {"jisuan", "fuzhishu", "fuzhicang"}) {
        QMenu *m = f.menu(name);
        if (m && m->isVisible()) {
            shown = QString::fromLatin1(name);
            m->hide();
        }
    }
    return shown;
}

QPoint twips(const QWidget *w) { return w->pos() * 15; }

// Whether the label's text, laid out as the label paints it, lies wholly
// inside the label: wrapped text within its height, a single line within its
// width and, placed by the label's vertical alignment, with every glyph
// between its top and bottom edges.
bool showsWhole(const QLabel *l)
{
    const QRect r = l->contentsRect();
    if (l->wordWrap())
        return l->heightForWidth(l->width()) <= l->height();
    const QFontMetrics fm(l->font());
    const QRect ink = fm.tightBoundingRect(l->text());
    int top = r.top();
    if (l->alignment() & Qt::AlignVCenter)
        top += (r.height() - fm.height()) / 2;
    else if (l->alignment() & Qt::AlignBottom)
        top = r.bottom() + 1 - fm.height();
    const int baseline = top + fm.ascent();
    return fm.horizontalAdvance(l->text()) <= r.width() && baseline + ink.top() >= r.top() &&
           baseline + ink.bottom() <= r.bottom();
}

} // namespace

// ---------------------------------------------------------------- texts on the chart and the panels

TEST(PanelTexts, ChartSieveLabelsLieWhollyInsideThePictureBox)
{
    Folder folder("chart_labels");
    Form1 f;
    ChartPanel &c = f.chart();
    for (int k = 1; k <= 15; ++k) {
        const QLabel *l = c.Lab_x[k];
        EXPECT_TRUE(c.contentsRect().contains(l->geometry())) << l->text().toStdString();
        EXPECT_TRUE(showsWhole(l)) << l->text().toStdString();
        EXPECT_GT(l->y(), c.contentsRect().top() + c.scale().y(0)) << "under the grid";
    }
}

TEST(PanelTexts, DetailPanelShowsItsRangesCaptionsAndNotesWhole)
{
    Folder folder("detail_texts");
    Form1 f;
    DetailPanel &d = f.detail();
    const char *ranges[] = {"0.075-2.36", "4.75-9.5", "9.5-13.2", "13.2-19", "19-26.5", "26.5-31.5"};
    for (int j = 1; j <= 6; ++j) {
        d.xiangxi_shaikongfanwei[j]->setText(QString::fromLatin1(ranges[j - 1]));
        EXPECT_TRUE(showsWhole(d.xiangxi_shaikongfanwei[j])) << ranges[j - 1];
    }
    // The captions of the proportion and share rows, and the two notes on the matrix.
    EXPECT_EQ(d.Label888[48]->text(), "矿料配合比(%)");
    EXPECT_EQ(d.Label888[49]->text(), "筛孔所占比例(%)");
    EXPECT_EQ(d.Label888[48]->y(), d.xiangxi_Text20[1]->y());
    EXPECT_EQ(d.Label888[49]->y(), d.xiangxi_shaipeihebi[1]->y());
    EXPECT_TRUE(d.Label888[0]->text().contains("热料仓"));
    EXPECT_TRUE(d.Label888[1]->text().contains("紫色"));
    // Every label whole, inside the panel, clear of the close mark and of every other label.
    const QList<QLabel *> labels = d.findChildren<QLabel *>();
    for (const QLabel *l : labels) {
        const std::string name = l->objectName().toStdString();
        EXPECT_TRUE(showsWhole(l)) << name;
        EXPECT_TRUE(d.contentsRect().contains(l->geometry())) << name;
        EXPECT_FALSE(l->geometry().intersects(d.Command7->geometry())) << name;
        for (const QLabel *other : labels)
            EXPECT_TRUE(l == other || !l->geometry().intersects(other->geometry()))
                << name << " " << other->objectName().toStdString();
    }
}

TEST(PanelTexts, NotesShowWholeAndNoneCoversTheNext)
{
    Folder folder("notes");
    Form1 f;
    const QWidget *frame = f.control("Frame1");
    ASSERT_NE(frame, nullptr);
    const int order[] = {1, 0, 5, 2, 3, 4, 6}; // top to bottom
    const QLabel *above = nullptr;
    for (int index : order) {
        const QLabel *l = f.ctl<QLabel>("Label3", index);
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(showsWhole(l)) << index;
        EXPECT_TRUE(frame->contentsRect().contains(l->geometry())) << index;
        if (above) {
            EXPECT_GT(l->y(), above->geometry().bottom()) << index;
        }
        above = l;
    }
    // Where the text leaves room, a note keeps its designed place.
    EXPECT_EQ(f.control("Label3", 1)->y(), toPixels({0, 240, 0, 0}).y());
    EXPECT_EQ(f.control("Label3", 0)->y(), toPixels({0, 600, 0, 0}).y());
}

// ---------------------------------------------------------------- the calculator

TEST(SieveCalculator, RecomputesOnlyWhileShown)
{
    Folder folder("calc_shown");
    Form1 f;
    QWidget *panel = f.control("Picture5");
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(f.timer("Timer2")->isActive());
    EXPECT_EQ(f.timer("Timer2")->interval(), 100);
    set(f, "Text16", -1, "500");
    set(f, "Text18", 4, "25");
    f.Timer2_Timer(); // hidden: nothing
    EXPECT_EQ(text(f, "fenji1", 4), "");

    f.shaifenjisuan_Click();
    EXPECT_FALSE(panel->isHidden());
    f.Timer2_Timer();
    EXPECT_EQ(text(f, "fenji1", 4), "5.0");
    EXPECT_EQ(text(f, "leiji1", 4), "5.0");
    EXPECT_EQ(text(f, "tongguo1", 4), "95.0");
    EXPECT_EQ(text(f, "tongguo1", 3), "100.0");
    EXPECT_EQ(text(f, "leiji1", 15), "5.0");
    EXPECT_EQ(text(f, "zong1", 0), "25.0");
    EXPECT_EQ(text(f, "zong1", 1), "475.0");
    EXPECT_EQ(text(f, "zong1", 2), "95.0");
    EXPECT_EQ(text(f, "fenji1", 16), "5.0");
    EXPECT_EQ(text(f, "tongguo2", 0), "");
    EXPECT_EQ(text(f, "pingjun", 0), "");

    set(f, "Text17", -1, "100");
    set(f, "Text19", 0, "4");
    f.Timer2_Timer();
    EXPECT_EQ(text(f, "tongguo2", 0), "96.0");
    EXPECT_EQ(text(f, "pingjun", 0), "98.0");
    EXPECT_EQ(text(f, "pingjun", 4), "95.5");

    // Closed: the texts stay, the ticks do nothing.
    f.Command9_Click();
    EXPECT_TRUE(panel->isHidden());
    set(f, "Text16", -1, "");
    f.Timer2_Timer();
    EXPECT_EQ(text(f, "fenji1", 4), "5.0");
    EXPECT_EQ(text(f, "Text16"), "");
    f.shaifenjisuan_Click();
    f.Timer2_Timer();
    EXPECT_EQ(text(f, "fenji1", 4), "");
    EXPECT_EQ(text(f, "pingjun", 4), "");
}

TEST(SieveCalculator, SaveClearAndReadBack)
{
    Folder folder("calc_save");
    const std::string file = folder.file("shaifen.qsd");
    {
        ScriptedDialogs dialogs;
        Form1 f;
        // Every box empty: 34 empty lines.
        dialogs.expectYesNo("确实要_保存筛分数据_吗?", true);
        f.Command10_Click(0);
        std::string empty;
        for (int k = 0; k < 34; ++k)
            empty += "\r\n";
        EXPECT_EQ(bytesOf(file), empty);
        set(f, "Text16", -1, " 12.5");
        set(f, "Text19", 15, "筛底 3");
        dialogs.expectYesNo("确实要_保存筛分数据_吗?", false);
        f.Command10_Click(0);
        EXPECT_EQ(bytesOf(file).size(), 68u); // No keeps the old file
        dialogs.expectYesNo("确实要_保存筛分数据_吗?", true);
        f.Command10_Click(0);
        EXPECT_EQ(bytesOf(file).substr(0, 7), " 12.5\r\n");

        dialogs.expectYesNo("确实要_清空所有筛分数据_吗?", false);
        f.Command10_Click(1);
        EXPECT_EQ(text(f, "Text16"), " 12.5");
        dialogs.expectYesNo("确实要_清空所有筛分数据_吗?", true);
        f.Command10_Click(1);
        EXPECT_EQ(text(f, "Text16"), "");
        EXPECT_EQ(text(f, "Text19", 15), "");
    }
    // The next start brings back what was saved.
    Form1 again;
    EXPECT_EQ(text(again, "Text16"), " 12.5");
    EXPECT_EQ(text(again, "Text19", 15), "筛底 3");
    EXPECT_EQ(text(again, "Text18", 15), "");
}

TEST(SieveCalculator, FailedSaveIsReportedAndKeepsTheOldFile)
{
    Folder folder("calc_fail");
    const std::string file = folder.file("shaifen.qsd");
    ASSERT_TRUE(writeAnsiLines(file, {"500"}));
    std::filesystem::create_directory(file + ".tmp~"); // the write beside it fails
    ScriptedDialogs dialogs;
    Form1 f;
    set(f, "Text16", -1, "600");
    dialogs.expectYesNo("确实要_保存筛分数据_吗?", true);
    dialogs.expectMessage(QStringLiteral("筛分数据没有保存:文件“%1”写不进去。").arg(QString::fromStdString(file)));
    f.Command10_Click(0);
    EXPECT_EQ(bytesOf(file), "500\r\n");
    EXPECT_EQ(text(f, "Text16"), "600");
    // A text that one line of the file cannot keep (a pasted line end) is refused, naming its box.
    std::filesystem::remove(file + ".tmp~");
    set(f, "Text19", 15, "12\n");
    dialogs.expectYesNo("确实要_保存筛分数据_吗?", true);
    dialogs.expectMessage(QStringLiteral("筛分数据没有保存:第2组 筛底 筛上重m1(g)的文字含有换行符或空字符,"
                                         "存进文件后读不回原样。请改好再保存,原来的文件没有改动。"));
    f.Command10_Click(0);
    EXPECT_EQ(bytesOf(file), "500\r\n");
}

// ---------------------------------------------------------------- the clipboard

TEST(SieveClipboard, CalculatorColumnsReachABinUnchanged)
{
    Folder folder("clip");
    ScriptedDialogs dialogs;
    Form1 f;
    f.shaifenjisuan_Click();
    set(f, "Text16", -1, "3");
    set(f, "Text18", 0, "1");
    f.Timer2_Timer();

    // Group 1 into bin 3.
    dialogs.expectYesNo("确实要_复制第1组筛分数据_吗?", true);
    f.fuzhishu1_Click(0);
    for (int r = 1; r <= 15; ++r)
        EXPECT_EQ(f.zhantieban[r - 1], text(f, "tongguo1", r - 1)) << r;
    EXPECT_EQ(f.zhantieban[0], "66.7");
    f.nengfoubianji(true);
    f.menuItem("fuzhicang1", 1)->setText("3#仓使用“粘贴板”筛分数据(&T)");
    dialogs.expectYesNo("确实要_在3#仓使用“粘贴板”筛分数据_吗?", true);
    f.fuzhicang1_Click(1);
    for (int r = 1; r <= 15; ++r)
        EXPECT_EQ(text(f, QStringLiteral("Text%1").arg(r), 3), text(f, "tongguo1", r - 1)) << r;

    // Group 2 is blank, and so is the mean: 15 empty values, which empty the bin.
    dialogs.expectYesNo("确实要_复制第2组筛分数据_吗?", false);
    f.fuzhishu1_Click(1);
    EXPECT_EQ(f.zhantieban[0], "66.7"); // No copies nothing
    dialogs.expectYesNo("确实要_复制平均筛分数据_吗?", true);
    f.fuzhishu1_Click(2);
    for (const auto &v : f.zhantieban)
        EXPECT_EQ(v, "");
    dialogs.expectYesNo("确实要_在3#仓使用“粘贴板”筛分数据_吗?", true);
    f.fuzhicang1_Click(1);
    EXPECT_EQ(text(f, "Text1", 3), "");
    // Copying left the calculator alone.
    EXPECT_EQ(text(f, "tongguo1", 0), "66.7");
    EXPECT_EQ(text(f, "Text18", 0), "1");
    f.nengfoubianji(false);
}

TEST(SieveClipboard, RightButtonOnTheCalculatorOpensTheCopyMenu)
{
    Folder folder("clip_menu");
    Form1 f;
    showWindow(f);
    f.shaifenjisuan_Click();
    f.Timer2_Timer();
    const struct {
        const char *name;
        int index;
        const char *menu;
    } places[] = {{"Picture5", -1, "fuzhishu"}, {"fenji1", 3, "fuzhishu"}, {"pingjun", 14, "fuzhishu"},
                  {"shai", 0, "fuzhishu"},      {"leiji2", 15, "fuzhishu"}, {"zong1", 0, ""},
                  {"Text18", 2, ""}};
    for (const auto &p : places) {
        QWidget *w = f.control(p.name, p.index);
        ASSERT_NE(w, nullptr) << p.name << p.index;
        QTest::mouseClick(w, Qt::RightButton, {}, QPoint(2, 2));
        EXPECT_EQ(openPopup(f), p.menu) << p.name << p.index;
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(openPopup(f), "") << p.name << p.index;
    }
    EXPECT_EQ(f.menuItem("fuzhishu1", 0)->text(), "复制第1组筛分数据(&A)");
    closeWindow(f);
}

// ---------------------------------------------------------------- view switch

TEST(FloatingPanels, ViewSwitchTable)
{
    Folder folder("views");
    Form1 f;
    QWidget *chart = f.control("Picture1"), *notes = f.control("Frame1"), *grades = f.control("Picture2"),
            *detail = f.control("Picture3"), *calc = f.control("Picture5");
    auto state = [&] {
        return std::make_tuple(!chart->isHidden(), !notes->isHidden(), !grades->isHidden(), !detail->isHidden());
    };
    EXPECT_EQ(state(), std::make_tuple(true, false, false, false));
    EXPECT_EQ(twips(grades), QPoint(1500, 1500));
    EXPECT_EQ(twips(calc), QPoint(1500, 1500));
    f.shaifenjisuan_Click();

    f.Command6_Click();
    EXPECT_EQ(state(), std::make_tuple(true, false, false, true));
    EXPECT_EQ(twips(detail), QPoint(1320, 1620));
    f.Command5_Click(1); // notes: closes the detail panel, hides the chart
    EXPECT_EQ(state(), std::make_tuple(false, true, false, false));
    f.chakanshaikong_Click(); // from the notes view the chart area stays empty
    EXPECT_EQ(state(), std::make_tuple(false, false, false, true));
    f.Command7_Click();
    EXPECT_EQ(state(), std::make_tuple(true, false, false, false));
    grades->move(10, 10);
    f.Command5_Click(1);
    f.Command5_Click(2);
    EXPECT_EQ(state(), std::make_tuple(true, false, true, false));
    EXPECT_EQ(twips(grades), QPoint(3600, 900));
    f.Command6_Click(); // hides the image
    EXPECT_EQ(state(), std::make_tuple(true, false, false, true));
    f.Command5_Click(2);
    f.Command8_Click(); // closing the image closes the detail panel as well
    EXPECT_EQ(state(), std::make_tuple(true, false, false, false));
    f.Command5_Click(0);
    EXPECT_EQ(state(), std::make_tuple(true, false, false, false));
    // The calculator is never touched by the view switch.
    EXPECT_FALSE(calc->isHidden());
}

TEST(FloatingPanels, DoubleClickClosesImageAndDetailPanel)
{
    Folder folder("dblclick");
    Form1 f;
    showWindow(f);
    f.Command5_Click(2);
    QTest::mouseDClick(f.control("Picture2"), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_TRUE(f.control("Picture2")->isHidden());
    f.Command6_Click();
    QTest::mouseDClick(f.control("xiangxi_cang", 1), Qt::LeftButton, {}, QPoint(2, 2)); // a label: nothing
    EXPECT_FALSE(f.control("Picture3")->isHidden());
    QTest::mouseDClick(f.control("Picture3"), Qt::LeftButton, {}, QPoint(5, 330));
    EXPECT_TRUE(f.control("Picture3")->isHidden());
    f.shaifenjisuan_Click();
    QTest::mouseDClick(f.control("Picture5"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(f.control("Picture5")->isHidden());
    closeWindow(f);
}

TEST(FloatingPanels, SpecificationPictureIsDrawnFromTheGradeTable)
{
    Folder folder("specimage");
    Form1 f;
    auto *picture = f.specImage().guige_tu;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(1013, 549));
    EXPECT_EQ(picture->pos(), QPoint(0, 0));
    f.Command5_Click(2);
    EXPECT_EQ(picture->pixmap().size(), QSize(1013, 549));
}

// ---------------------------------------------------------------- drags

namespace {

// Drags `grab` (a panel or one of its labels) from `at` by `by` pixels with the left button.
void drag(QWidget *grab, QPoint at, QPoint by)
{
    QTest::mousePress(grab, Qt::LeftButton, {}, at);
    QTest::mouseMove(grab, at + by);
    QTest::mouseRelease(grab, Qt::LeftButton, {}, at + by);
}

} // namespace

TEST(FloatingPanels, DragsStopAtTheWindowLimits)
{
    Folder folder("drags");
    Form1 f;
    showWindow(f);
    f.Command5_Click(2);
    f.Command6_Click();
    f.shaifenjisuan_Click();
    const struct {
        const char *panel;
        const char *grabName;
        int grabIndex;
    } cases[] = {{"Picture2", "Picture2", -1},
                 {"Picture3", "Picture3", -1},
                 {"Picture3", "xiangxi_cang", 2},
                 {"Picture3", "Label888", 1},
                 {"Picture5", "Picture5", -1},
                 {"Picture5", "fenji1", 3},
                 {"Picture5", "shai", 0}};
    for (const auto &c : cases) {
        QWidget *panel = f.control(c.panel);
        QWidget *grab = f.control(c.grabName, c.grabIndex);
        ASSERT_NE(grab, nullptr) << c.grabName;
        const QPoint at(3, 3);
        const int fw = f.frameGeometry().width() * 15, fh = f.frameGeometry().height() * 15;
        const int w = panel->width() * 15, h = panel->height() * 15;
        // Far left and up: right and bottom edges at 900.
        drag(grab, at, QPoint(-5000, -5000));
        EXPECT_EQ(twips(panel).x() + w, 900) << c.grabName;
        EXPECT_EQ(twips(panel).y() + h, 900) << c.grabName;
        // Far right and down: left edge at FW - 900, top at FH - 1900.
        const QPoint grabPoint = grab->mapFrom(panel, QPoint(panel->width() - 3, panel->height() - 3));
        drag(grab, grab == panel ? QPoint(panel->width() - 3, panel->height() - 3) : grabPoint, QPoint(5000, 5000));
        EXPECT_EQ(twips(panel).x(), fw - 900) << c.grabName;
        const int bottomLimit = static_cast<int>(std::lround((fh - 1900) / 15.0)); // in whole pixels
        EXPECT_EQ(panel->y(), bottomLimit) << c.grabName;
        // A small move back follows at once.
        drag(grab, at, QPoint(-10, -10));
        EXPECT_EQ(panel->pos(), QPoint((fw - 900) / 15 - 10, bottomLimit - 10)) << c.grabName;
        panel->move(100, 100);
    }
    closeWindow(f);
}

TEST(FloatingPanels, OnlyTheLeftButtonOnThePanelOrItsLabelsDrags)
{
    Folder folder("nodrag");
    Form1 f;
    showWindow(f);
    f.shaifenjisuan_Click();
    QWidget *panel = f.control("Picture5");
    const QPoint start = panel->pos();
    // The right button starts no drag (and its release opens the copy menu).
    QTest::mousePress(panel, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseMove(panel, QPoint(105, 105));
    QTest::mouseRelease(panel, Qt::RightButton, {}, QPoint(105, 105));
    openPopup(f);
    EXPECT_EQ(panel->pos(), start);
    // Input boxes, buttons and the total labels start none either.
    for (const auto &[name, index] : {std::pair{"Text18", 0}, {"Text16", -1}, {"Command10", 0}, {"zong1", 0}, {"zong2", 2}}) {
        QWidget *w = f.control(name, index);
        ASSERT_NE(w, nullptr) << name;
        drag(w, QPoint(3, 3), QPoint(100, 100));
        EXPECT_EQ(panel->pos(), start) << name << index;
    }
    closeWindow(f);
}

namespace {

// A mouse move without a button held, straight to the control under the pointer.
void hover(QWidget *w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

TEST(FloatingPanels, HandCursorOverImageAndDetailPanelOnly)
{
    Folder folder("cursor");
    Form1 f;
    showWindow(f);
    f.Command5_Click(2);
    f.shaifenjisuan_Click();
    QWidget *grades = f.control("Picture2");
    hover(grades, QPoint(300, 300));
    EXPECT_EQ(grades->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(grades->cursor().hotSpot(), QPoint(16, 14));
    EXPECT_EQ(grades->cursor().pixmap().size(), QSize(32, 32));
    hover(f.control("Command8"), QPoint(3, 3));
    EXPECT_EQ(grades->cursor().shape(), Qt::ArrowCursor);
    QWidget *calc = f.control("Picture5");
    hover(calc, QPoint(300, 300));
    EXPECT_EQ(calc->cursor().shape(), Qt::ArrowCursor);
    auto *close = f.ctl<QPushButton>("Command8");
    EXPECT_TRUE(close->text().isEmpty());
    const QImage mark = close->icon().pixmap(13, 13).toImage();
    EXPECT_EQ(mark.size(), QSize(13, 13));
    EXPECT_EQ(QColor(mark.pixel(0, 0)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(mark.pixel(6, 6)), QColor(255, 255, 255));
    closeWindow(f);
}

// ---------------------------------------------------------------- the window and its client area

TEST(FloatingPanels, InAWindowLargerThanTheSheetPanelsReachTheLimitsAndStayGrabbable)
{
    Folder folder("large");
    Form1 f;
    showWindow(f);
    QWidget *client = f.clientArea();
    for (const QSize size : {QSize(1600, 1000), QSize(1400, 900)}) { // resized between drags
        f.resize(size);
        QApplication::processEvents();
        ASSERT_GT(client->width(), f.scrollArea()->widget()->width());
        ASSERT_GT(client->height(), f.scrollArea()->widget()->height());
        for (const char *name : {"Picture2", "Picture3", "Picture5"}) {
            for (const char *other : {"Picture2", "Picture3", "Picture5"}) // one at a time: they would overlap
                f.control(other)->setVisible(QLatin1String(other) == QLatin1String(name));
            QWidget *panel = f.control(name);
            EXPECT_EQ(panel->parentWidget(), client) << name;
            panel->move(100, 100);
            drag(panel, QPoint(3, 3), QPoint(5000, 5000));
            const int fw = f.frameGeometry().width() * 15, fh = f.frameGeometry().height() * 15;
            EXPECT_EQ(panel->x() * 15, fw - 900) << name;
            EXPECT_EQ(panel->y(), std::lround((fh - 1900) / 15.0)) << name;
            // What shows of it lies inside the client area, above everything else there.
            const QRect shown = panel->geometry() & client->rect();
            ASSERT_FALSE(shown.isEmpty()) << name;
            EXPECT_GE(shown.width() * 15, 800 - 2 * 15) << name;
            const QPoint inside = shown.topLeft() + QPoint(5, 5);
            QWidget *hit = client->childAt(inside);
            EXPECT_TRUE(hit == panel || panel->isAncestorOf(hit)) << name;
            // And it can be grabbed there and brought back.
            const QPoint before = panel->pos();
            drag(hit, hit->mapFrom(client, inside), QPoint(-300, -200));
            EXPECT_EQ(panel->pos(), before - QPoint(300, 200)) << name;
        }
    }
    closeWindow(f);
}

TEST(MainWindow, OpensAtTheScreensAvailableSize)
{
    Folder folder("maximised");
    Form1 f;
    f.openMaximised();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(f.frameGeometry(), f.screen()->availableGeometry());
    closeWindow(f);
}
