// The chart, the magnifier and the hot-bin analysis on the main window,
// offscreen: the full refresh draws through the built curve component (the
// test main registers it), the hot-bin frame and the detail panel are read back.
#include "../curve/support/com_test_support.h"
#include "analysis/chart.h"
#include "calc/failure.h"
#include "shell/form1.h"
#include "shell/panels/chart_panel.h"
#include "shell/panels/detail_panel.h"
#include "shell/vbcolor.h"
#include "support/fixture_db.h"
#include "support/scripted_dialogs.h"
#include "window_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace kx;
using namespace kx::test;

namespace {

// A program folder removed with everything in it when the test ends.
struct Folder : ProgramFolder {
    using ProgramFolder::ProgramFolder;
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void showWindow(Form1 &f)
{
    f.show();
    QApplication::processEvents(); // the navigator opens after the first show
    QApplication::processEvents();
}

// The start-up work and the change watcher until the sheet rests.
void settle(Form1 &f)
{
    f.Timer1_Timer();
    for (int i = 0; i < 4; ++i)
        f.Timer4_Timer();
}

void closeWindow(Form1 &f)
{
    f.hide();
    for (const char *t : {"Timer1", "Timer4"})
        f.timer(QString::fromLatin1(t))->stop();
}

QRgb rgbOf(BgrColour c)
{
    const Rgb v = toRgb(c);
    return qRgb(v.r, v.g, v.b);
}

// The chart's inner picture as the screen shows it.
QImage chartOnScreen(Form1 &f)
{
    ChartPanel &c = f.chart();
    return c.grab(c.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The points the curve component returns for one curve of the sheet shown.
std::vector<splinora::Point> curvePoints(Form1 &f, ChartCurve curve)
{
    const RecipeSheet &s = f.sheet();
    ChartTexts t;
    for (int r = 1; r <= kSieveRows; ++r) {
        t.taylor[r - 1] = s.taile[r]->text().toStdString();
        t.blend[r - 1] = s.hecheng[r]->text().toStdString();
        t.lower[r - 1] = s.Text[r][kLowerElement]->text().toStdString();
        t.upper[r - 1] = s.Text[r][kUpperElement]->text().toStdString();
        t.target[r - 1] = s.mubiao[r]->text().toStdString();
    }
    CurveClient client;
    return client.sample(controlPoints(f.chart().scale(), chartValuesFrom(t), curve));
}

int countColour(const QImage &img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

// The worked example of the plant: four cold bins and the filler, hot screen 6 stopped.
void workedExample(Form1 &f)
{
    RecipeSheet &s = f.sheet();
    const auto column = [&](int m, int full, const std::vector<QString> &rest) {
        for (int r = 1; r <= 15; ++r)
            setBoxText(s.Text[r][m], r <= full ? QStringLiteral("100") : rest.at(static_cast<size_t>(r - full - 1)));
    };
    column(1, 9, {"88", "62", "42", "27", "16", "9.5"});
    column(2, 8, {"92", "12", "4", "3", "2", "1.5", "1"});
    column(3, 7, {"96", "18", "3", "1.5", "1", "1", "0.8", "0.6"});
    column(4, 4, {"95", "78", "52", "14", "2", "1", "1", "1", "1", "0.8", "0.5"});
    column(5, 15, {});
    column(6, 15, {});
    column(7, 12, {"99", "96", "88"});
    const char *proportions[] = {"30", "15", "20", "30", "0", "0", "5"};
    for (int i = 1; i <= 7; ++i) {
        setBoxText(s.Text20[i], QString::fromLatin1(proportions[i - 1]));
        setBoxText(s.Lab_Text20[i], QString::fromLatin1(proportions[i - 1]));
        s.Check3[i]->setChecked(i == 6);
        s.Check2[i]->setChecked(false);
    }
    const char *ranges[] = {"0-3", "3-6", "6*10", "10-16", "16-22", ""};
    for (int j = 1; j <= 6; ++j)
        setBoxText(s.shaikongfanwei[j], QString::fromLatin1(ranges[j - 1]));
}

// The window settled on a recipe, then the worked example and its hot-bin analysis.
void showWorkedExample(Form1 &f)
{
    showWindow(f);
    settle(f);
    workedExample(f);
    f.Command4_Click();
}

TEST(HotBinFrame, WorkedExampleOnTheWindow)
{
    Folder folder("hotbins_window");
    folder.oneRecipe();
    Form1 f;
    showWorkedExample(f);
    const RecipeSheet &s = f.sheet();
    const DetailPanel &d = f.detail();
    const char *shares[] = {"31", "19", "17", "19", "6", "停用", "8"};
    const char *tips[] = {"区间重量：3149", "区间重量：1921", "区间重量：1668", "区间重量：1835",
                          "区间重量：570",  "区间重量：0",    "区间重量：767.0"};
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(s.Lab_shaipeihebi[k]->text(), QString::fromUtf8(shares[k - 1])) << k;
        EXPECT_EQ(s.Lab_shaipeihebi[k]->toolTip(), QString::fromUtf8(tips[k - 1])) << k;
        EXPECT_EQ(d.xiangxi_shaipeihebi[k]->text(), s.Lab_shaipeihebi[k]->text());
        EXPECT_EQ(d.xiangxi_Text20[k]->text(), s.Text20[k]->text());
        EXPECT_EQ(d.Lab_re[k]->isEnabled(), k != 6);
        EXPECT_TRUE(d.Lab_leng[k]->isEnabled());
    }
    EXPECT_EQ(s.Lab_shaipeihebi[20]->text(), "100");
    EXPECT_EQ(s.Lab_shaipeihebi[20]->toolTip(), "有效总重量：9910.0");
    EXPECT_EQ(d.xiangxi_shaipeihebi[20]->text(), "100");
    EXPECT_TRUE(s.Shape2[12]->isHidden());
    EXPECT_TRUE(s.Lab_shaipeihebi[0]->isHidden());
    EXPECT_EQ(d.xiangxi_shaikongfanwei[3]->text(), "6*10");
    EXPECT_FALSE(d.xiangxi_shaikongfanwei[6]->isEnabled());
    // The matrix, purple cells in brackets.
    const char *matrix[7][7] = {
        {"[77.8]", "15.4", "4.1", "0.7", "", "", "1.9"}, {"13.7", "[47.4]", "32.8", "6.1", "", "", ""},
        {"", "5.3", "[69.6]", "25.1", "", "", ""},       {"", "", "3.8", "[96.2]", "", "", ""},
        {"", "", "", "[100.0]", "", "", ""},             {"", "", "", "", "", "", ""},
        {"37.2", "2.0", "1.6", "2.0", "", "", "[57.4]"},
    };
    for (int k = 1; k <= 7; ++k)
        for (int m = 1; m <= 7; ++m) {
            QLabel *cell = d.xiangxi_bili[k][m];
            const QString shown = foreColor(cell) == 0xC000C0 ? "[" + cell->text() + "]" : cell->text();
            EXPECT_EQ(shown, QString::fromUtf8(matrix[k - 1][m - 1])) << k << "," << m;
            EXPECT_EQ(cell->isEnabled(), k != 6) << k << "," << m;
        }
    EXPECT_EQ(d.xiangxi_bili[1][1]->toolTip(), "2451.4/3149.0");
    EXPECT_EQ(d.xiangxi_bili[3][1]->toolTip(), "0.0/1668.0");

    // A rejected range at hot bin 3: the warning, the first two hot bins' weights, the rest kept.
    setBoxText(f.sheet().shaikongfanwei[3], QStringLiteral("6－10"));
    f.Command4_Click();
    EXPECT_FALSE(s.Shape2[12]->isHidden());
    EXPECT_FALSE(s.Lab_shaipeihebi[0]->isHidden());
    EXPECT_EQ(s.Lab_shaipeihebi[0]->text(), "振动筛孔范围改成形如“3-6”、“6-11”等，才可以计算各级筛孔所占比例");
    EXPECT_EQ(s.Lab_shaipeihebi[1]->text(), "3149");
    EXPECT_EQ(s.Lab_shaipeihebi[2]->text(), "1921");
    EXPECT_EQ(s.Lab_shaipeihebi[3]->text(), "17");
    EXPECT_EQ(s.Lab_shaipeihebi[20]->text(), "100");
    EXPECT_EQ(d.xiangxi_shaikongfanwei[3]->text(), "6－10");
    EXPECT_EQ(d.xiangxi_shaipeihebi[1]->text(), "31"); // the detail keeps the last complete run
    closeWindow(f);
}

TEST(HotBinFrame, AStopSwitchComputesWhatDoesNotDependOnANumberBeyondTheRange)
{
    Folder folder("hotbins_overflow");
    folder.oneRecipe();
    Form1 f;
    showWorkedExample(f);
    const RecipeSheet &s = f.sheet();
    const DetailPanel &d = f.detail();
    // 1.18 mm of cold bin 1 beyond the double range: only hot bin 1 (0-3) holds it.
    setBoxText(s.Text[11][1], QStringLiteral("1e400"));
    // The full refresh ends at its first failing step, before the hot bins.
    EXPECT_THROW(f.Command2_Click(), Failure);
    EXPECT_EQ(s.Lab_shaipeihebi[2]->text(), "19");
    // Stopping screen 5 runs the analysis by itself: the rest is computed.
    s.Check3[5]->setChecked(true);
    const char *captions[] = {"31", "1921", "1668", "1835", "停用", "停用", "767"};
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(s.Lab_shaipeihebi[k]->text(), QString::fromUtf8(captions[k - 1])) << k;
        EXPECT_EQ(d.xiangxi_shaipeihebi[k]->text(), s.Lab_shaipeihebi[k]->text()) << k;
    }
    EXPECT_EQ(s.Lab_shaipeihebi[1]->toolTip(), "区间重量：3149"); // kept from the run before
    EXPECT_EQ(s.Lab_shaipeihebi[20]->text(), "100");
    EXPECT_EQ(d.xiangxi_bili[1][1]->text(), "77.8"); // hot bin 1's row is kept
    EXPECT_EQ(d.xiangxi_bili[2][2]->text(), "47.4");
    EXPECT_EQ(foreColor(d.xiangxi_bili[2][2]), 0xC000C0u);
    EXPECT_EQ(d.xiangxi_bili[5][4]->text(), "");
    EXPECT_FALSE(d.xiangxi_bili[5][4]->isEnabled());
    EXPECT_TRUE(s.Shape2[12]->isHidden());
    closeWindow(f);
}

TEST(ChangeWatcher, AnUnchangedSheetGivesNoRefresh)
{
    Folder folder("watch_rest");
    folder.oneRecipe();
    Form1 f;
    showWindow(f);
    settle(f);
    workedExample(f);
    f.Timer4_Timer(); // the change: a refresh
    f.Timer4_Timer(); // the normalised texts
    QLabel *type = f.sheet().Label9;
    EXPECT_EQ(type->text(), "未知级配");
    // A refresh would name the type again: the marker shows that none runs.
    type->setText(QStringLiteral("marker"));
    for (int i = 0; i < 3; ++i)
        f.Timer4_Timer();
    EXPECT_EQ(type->text(), "marker");
    // A changed proportion does refresh, and the hot-bin shares follow.
    setBoxText(f.sheet().Text20[5], QStringLiteral("10"));
    f.Timer4_Timer();
    EXPECT_EQ(type->text(), "未知级配");
    EXPECT_EQ(f.detail().xiangxi_Text20[5]->text(), "10");
    type->setText(QStringLiteral("marker"));
    f.Timer4_Timer();
    f.Timer4_Timer();
    EXPECT_EQ(type->text(), "marker");
    closeWindow(f);
}

// Limits and target apart, every bin passing 100: the blend is the 100 % line.
void curvesApart(Form1 &f)
{
    RecipeSheet &s = f.sheet();
    for (int r = 1; r <= 15; ++r) {
        for (int m = 1; m <= 7; ++m)
            setBoxText(s.Text[r][m], QStringLiteral("100"));
        setBoxText(s.Text[r][kUpperElement], QString::number(92 - 4 * r));
        setBoxText(s.mubiao[r], QString::number(70 - 4 * r));
        setBoxText(s.Text[r][kLowerElement], QString::number(45 - 3 * r));
    }
    for (int i = 1; i <= 7; ++i) {
        setBoxText(s.Text20[i], i == 1 ? QStringLiteral("100") : QStringLiteral("0"));
        s.Check2[i]->setChecked(false);
    }
}

TEST(Chart, CurvesOnScreenLieOnTheCurveComponentsPoints)
{
    Folder folder("chart_render");
    folder.oneRecipe();
    Form1 f;
    showWindow(f);
    settle(f);
    curvesApart(f);
    f.Timer4_Timer();
    f.Timer4_Timer();
    ASSERT_EQ(f.sheet().hecheng[1]->text(), "100.0");
    const QImage img = chartOnScreen(f);
    for (int c = 0; c < kChartCurves; ++c) {
        const auto points = curvePoints(f, ChartCurve(c));
        ASSERT_GT(points.size(), 50u);
        const QRgb colour = rgbOf(kCurveStyles[c].colour);
        int on = 0;
        for (const auto &p : points)
            on += img.rect().contains(p.pixX, p.pixY) && img.pixel(p.pixX, p.pixY) == colour;
        EXPECT_GE(on, int(points.size() * 9 / 10)) << "curve " << c;
    }
    EXPECT_EQ(f.chart().picture().penWidth(), 2);
    closeWindow(f);
}

TEST(Chart, WithoutTheCurveObjectTheRefreshStopsAfterTheTargetDiscs)
{
    const std::string registered = std::getenv("KX_COM_REGISTRY");
    kxtest::useTemporaryRegistry(); // nothing registered
    {
        Folder folder("chart_no_object");
        folder.oneRecipe();
        Form1 f;
        showWindow(f);
        curvesApart(f);
        f.sheet().Label9->setText(QStringLiteral("before"));
        f.Timer4_Timer(); // refreshes; the failure ends the refresh silently
        EXPECT_EQ(f.sheet().hecheng[1]->text(), "100.0"); // the steps before the chart ran
        EXPECT_EQ(f.sheet().Label9->text(), "before");
        const QImage &img = f.chart().picture().image();
        EXPECT_GT(countColour(img, rgbOf(0x00FF00)), 15 * 20); // the target's 15 discs
        EXPECT_EQ(countColour(img, rgbOf(0x0000FF)), 0);
        EXPECT_GT(countColour(img, rgbOf(kGridColour)), 1000);
        closeWindow(f);
    }
    ::setenv("KX_COM_REGISTRY", registered.c_str(), 1);
}

TEST(Magnifier, FollowsTheCursorOverTheChart)
{
    Folder folder("magnifier");
    folder.oneRecipe();
    Form1 f;
    showWindow(f);
    settle(f);
    curvesApart(f);
    f.Timer4_Timer();
    ChartPanel &c = f.chart();
    QLabel *box = c.Picture4;
    const QPoint inner = c.contentsRect().topLeft();
    ASSERT_EQ(c.size(), QSize(353, 557));
    ASSERT_EQ(box->size(), QSize(157, 141));
    EXPECT_TRUE(box->isHidden());
    f.Picture1_MouseMove(0, 0, 0, 100);
    EXPECT_TRUE(box->isHidden());
    f.Picture1_MouseMove(0, 0, 1, 100);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->pos(), inner + QPoint(180, 381));
    f.Picture1_MouseMove(0, 0, 300, 500);
    EXPECT_EQ(box->pos(), inner);
    f.Picture1_MouseMove(0, 0, 50, 500);
    EXPECT_EQ(box->pos(), inner + QPoint(180, 381));
    // The square around a point of the blend (the 100 % line) holds black, stretched to the box.
    const int y100 = toChartPixel(c.scale().y(100));
    f.Picture1_MouseMove(0, 0, 150, y100);
    const QImage shown = box->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), QSize(156, 140));
    EXPECT_GT(countColour(shown, rgbOf(0)), 156 * 2);
    // The window's own mouse moves hide it.
    f.Form_MouseMove(0, 0, 100, 100);
    EXPECT_TRUE(box->isHidden());
    // Through the chart's mouse events.
    QMouseEvent move(QEvent::MouseMove, QPointF(inner + QPoint(40, 40)), QPointF(c.mapToGlobal(inner + QPoint(40, 40))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &move);
    EXPECT_FALSE(box->isHidden());
    QMenu *menu = f.menu(QStringLiteral("jisuan"));
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(inner + QPoint(40, 40)),
                       QPointF(c.mapToGlobal(inner + QPoint(40, 40))), b, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&c, &up);
        EXPECT_EQ(menu->isVisible(), b == Qt::RightButton);
        menu->hide();
    }
    closeWindow(f);
}

TEST(Chart, FreshStartShowsTheStarterRecipesChartAndHotBinShares)
{
    Folder folder("fresh_start");
    const std::filesystem::path app = KX_PROGRAM_DIR;
    std::filesystem::copy(app / "数据库", folder.dir / "数据库", std::filesystem::copy_options::recursive);
    std::filesystem::copy(app / "型号", folder.dir / "型号", std::filesystem::copy_options::recursive);
    Form1 f;
    f.resize(1400, 820);
    showWindow(f);
    settle(f);
    const RecipeSheet &s = f.sheet();
    EXPECT_FALSE(s.hecheng[1]->text().isEmpty());
    EXPECT_NE(s.Label9->text(), "");
    const QImage chart = chartOnScreen(f);
    for (BgrColour colour : {0x00FF00u, 0x0000FFu, 0x000000u, kGridColour})
        EXPECT_GT(countColour(chart, rgbOf(colour)), 200) << std::hex << colour;
    int sum = 0;
    for (int k = 1; k <= 7; ++k)
        if (s.Lab_shaipeihebi[k]->text() != "停用")
            sum += s.Lab_shaipeihebi[k]->text().toInt();
    EXPECT_EQ(sum, 100);
    EXPECT_EQ(s.Lab_shaipeihebi[20]->text(), "100");
    EXPECT_TRUE(s.Shape2[12]->isHidden());
    // The hot-screen frame stays hidden; the detail panel shows the shares beside the matrix.
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(f.detail().xiangxi_shaipeihebi[k]->text(), s.Lab_shaipeihebi[k]->text());
    f.detail().setVisible(true);
    const QImage screen = f.grab().toImage();
    EXPECT_FALSE(screen.isNull());
    if (const char *dir = std::getenv("KX_SCREENSHOT_DIR"))
        screen.save(QString::fromUtf8(dir) + QStringLiteral("/fresh_start.png"));
    closeWindow(f);
}

} // namespace
