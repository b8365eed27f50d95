/*
 * Checks the main window Form1 from several sides: how its control arrays, menus, colours and
 * timers are built, start-up against a fixture database, the switch between edit and view mode,
 * exit, key and mouse routing, and painting. Each test makes its own ProgramFolder before the
 * window, so the window finds or misses its database and side files in a fresh directory.
 * ScriptedDialogs scripts every message box, and a guard with no expectations means no box may
 * show. Timers are ticked by hand in the order start-up needs: show and let the navigator open,
 * then Timer1 for the start-up work, then Timer4 to sync and refresh.
 */
#include "support/fixture_db.h"
#include "window_helpers.h"
#include "platform/files.h"
#include "shell/form1.h"
#include "store/columns.h"
#include "shell/vbcolor.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

using namespace kx;
using namespace kx::test;

namespace {

// Lets the geometry checks be written in the design's twip units; for example px(2160 + 1020 * 6)
// is the x of element 7 in every sieve row.
int px(int twips) { return twipsToPixels(twips); }

// A missing control is recorded as a test failure without stopping the test, and is then reported
// as not shown; isHidden is used instead of isVisible, so the answer depends only on the control's
// own flag and holds even before the window is shown.
bool shown(const Form1 &f, const QString &name, int index = -1)
{
    QWidget *w = f.control(name, index);
    EXPECT_NE(w, nullptr) << name.toStdString() << " " << index;
    return w && !w->isHidden();
}


// Elements of each sieve row array.
const int kRowElements[] = {1, 2, 3, 4, 5, 6, 7, 11, 12};

// The window with its program end replaced by a counter.
struct Window {
    Form1 form;
    int ended = 0;
    // The program's end is swapped for a counter, so closing the window in a test neither ends the
    // test process nor goes unnoticed; the Modes and Shutdown tests assert a count of 0 or 1.
    Window() { form.endProgram = [this] { ++ended; }; }
};

void showAndOpen(Form1 &f)
{
    f.show();
    // The second pass runs events posted during the first, so the navigator has opened and filled
    // the bound boxes before the caller reads them.
    QApplication::processEvents(); // the navigator opens after the first show
    QApplication::processEvents();
}

} // namespace

// ---------------------------------------------------------------- construction

TEST(Window, SieveGridHasFifteenRowsOfNineBoxes)
{
    // Created before Form1, because the window looks for its files in this folder while it is
    // being constructed.
    ProgramFolder folder("grid");
    Form1 f;
    int boxes = 0;
    for (int r = 1; r <= 15; ++r) {
        const QString row = QStringLiteral("Text%1").arg(r);
        // Elements 0 to 13 are probed and a box is expected exactly for the indices in
        // kRowElements, so 0, 8, 9, 10 and 13 must not exist; 15 rows of 9 boxes give the 135
        // checked at the end.
        for (int e = 0; e <= 13; ++e) {
            const bool expected = std::find(std::begin(kRowElements), std::end(kRowElements), e) != std::end(kRowElements);
            auto *box = f.ctl<QLineEdit>(row, e);
            EXPECT_EQ(box != nullptr, expected) << row.toStdString() << "(" << e << ")";
            if (box)
                ++boxes;
        }
        // Row r reads entry r - 1 of each list: row 1 shows "53" and row 15 shows "0.075".
        EXPECT_EQ(text(f, "shaikong", r), QStringList({"53", "37.5", "31.5", "26.5", "19", "16", "13.2", "9.5", "4.75",
                                                       "2.36", "1.18", "0.6", "0.3", "0.15", "0.075"})[r - 1]);
        EXPECT_EQ(text(f, "taile", r), QStringList({"5.969", "5.109", "4.723", "4.370", "3.762", "3.482", "3.193", "2.754",
                                                    "2.016", "1.472", "1.077", "0.795", "0.582", "0.426", "0.312"})[r - 1]);
        // Geometry as designed: rows 360 twips apart, bin columns 1020 apart.
        EXPECT_EQ(f.control(row, 1)->geometry(), toPixels({2160, 1560 + 360 * (r - 1), 915, r == 1 ? 225 : 210}));
        // Element 7 lies six bin columns to the right of element 1, at 8280 twips in every row.
        EXPECT_EQ(f.control(row, 7)->x(), px(2160 + 1020 * 6));
        // Element 12 is off the 1020-twip grid: it has its own column at 11100 twips and is
        // narrower, 675 twips.
        EXPECT_EQ(f.control(row, 12)->geometry(), toPixels({11100, 1560 + 360 * (r - 1), 675, 210}));
        EXPECT_EQ(f.control("mubiao", r)->x(), px(11880));
        // The chazhi boxes start 60 twips lower than the sieve rows (1620 against 1560) and are
        // 195 twips high.
        EXPECT_EQ(f.control("chazhi", r)->geometry(), toPixels({12660, 1620 + 360 * (r - 1), 735, 195}));
    }
    EXPECT_EQ(boxes, 135);
    // The chart's axis reads the other way: 0.075 at the left, 53 at the right.
    EXPECT_EQ(text(f, "Lab_x", 1), "0.075");
    EXPECT_EQ(text(f, "Lab_x", 15), "53");
    EXPECT_LT(f.control("Lab_x", 1)->x(), f.control("Lab_x", 15)->x());
    // Indices 0 to 10 read "0", "10", ... "100"; indices 11 to 14 hold the four captions checked
    // next.
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(text(f, "Lab_y", k), QString::number(10 * k));
    EXPECT_EQ(QStringList({text(f, "Lab_y", 11), text(f, "Lab_y", 12), text(f, "Lab_y", 13), text(f, "Lab_y", 14)}),
              QStringList({"上限", "目标", "下限", "合成"}));
}

TEST(Window, EveryBoundColumnHasItsControlAndTextBoxesTheirViewLabels)
{
    ProgramFolder folder("bound");
    Form1 f;
    // The sheet holds one control slot per bound column, in the same order as boundColumns(), so
    // index i links a column, its control and its view label.
    ASSERT_EQ(f.sheet().boundControls().size(), size_t(kBoundColumnCount));
    int labels = 0;
    for (size_t i = 0; i < boundColumns().size(); ++i) {
        const auto &col = boundColumns()[i];
        QWidget *box = f.sheet().boundControls()[i];
        ASSERT_NE(box, nullptr) << col.column;
        EXPECT_EQ(box, f.control(QString::fromStdString(col.control), col.index));
        QLabel *label = f.sheet().viewLabels()[i];
        // rfind at position 0 is a prefix test: controls whose name starts with "Check", and
        // Combo1, must have no view label, and every other bound control must have one.
        const bool isText = col.control.rfind("Check", 0) != 0 && col.control != "Combo1";
        ASSERT_EQ(label != nullptr, isText) << col.column;
        if (!label)
            continue;
        ++labels;
        // Each label is found under "Lab_" plus its control's name, with the same index.
        EXPECT_EQ(label, f.control("Lab_" + QString::fromStdString(col.control), col.index));
        // Laid over its box by Form_Load: 30 twips lower and shorter; the targets exactly.
        const QRect b = box->geometry();
        if (col.control == "mubiao")
            EXPECT_EQ(label->geometry(), b);
        else
            EXPECT_EQ(label->geometry(), QRect(b.x(), b.y() + 2, b.width(), b.height() - 2)) << col.column;
        // A shared parent keeps the geometry comparison above in one coordinate system.
        EXPECT_EQ(label->parentWidget(), box->parentWidget());
        // At construction each label shows exactly what its box holds.
        EXPECT_EQ(label->text(), boxText(box)) << col.column;
    }
    // The number of bound columns that are neither check boxes nor Combo1.
    EXPECT_EQ(labels, 201);
    // Element 1 of Text1 (bin 1#) is column "6号1" and lies under the header "1#".
    EXPECT_EQ(f.sheet().boundControls()[boundIndexOf("Text1", 1)], f.control("Text1", 1));
    EXPECT_EQ(boundColumns()[boundIndexOf("Text1", 1)].column, "6号1");
    // Element 1 stays within 5 pixels of header Label2(28) and element 7 within 10 pixels of
    // Label2(40).
    EXPECT_NEAR(f.control("Text1", 1)->x(), f.control("Label2", 28)->x(), 5);
    EXPECT_NEAR(f.control("Text1", 7)->x(), f.control("Label2", 40)->x(), 10);
}

TEST(Window, DesignTextsColoursAndStartState)
{
    ProgramFolder folder("design");
    Form1 f;
    // Index -1 names a control that is not part of an array, matching the default of text() and
    // control().
    const struct {
        const char *name;
        int index;
        const char *text;
    } design[] = {
        {"Text1", 1, "100"},   {"Text5", 3, "70"},        {"Text5", 11, "90"},      {"Text6", 12, "85"},
        {"Text7", 5, "97.1"},  {"Text12", 7, "96.9"},     {"Text13", 6, "14.1"},    {"Text15", 12, "100"},
        {"mubiao", 9, "100"},  {"Text20", 1, "0"},        {"Text20", 3, "34"},      {"Text20", 7, "3"},
        {"cang", 1, "20-25"},  {"cang", 6, "0-3"},        {"shaikongfanwei", 4, "20-25"},
        {"chandi", 7, "玄武岩"}, {"huayandanhao", 2, "2015015"}, {"jiage", 3, ""},     {"Check2", 1, "0"},
        {"Combo1", -1, "3"},   {"fuhefeimingcheng", -1, ""}, {"peifangbianhao", -1, " "}, {"nian", -1, " "},
        {"shuoming", -1, "0"}, {"youshibi", -1, "100"},   {"kuangliaosunhao", -1, "100"},
        {"hecheng", 20, "100"}, {"Label1", 0, "Gradalis"}, {"Label6", -1, "操作: 0/0"},
        {"Lab_cha", -1, "请输入_沥青型号:"}, {"Command3", -1, "计算配方"}, {"Check5", -1, "用新版"},
        {"Label2", 46, "矿料配合比(%)"}, {"Label1", 13, " 审   核:"}, {"Lab_shaipeihebi", 0,
         "振动筛孔范围改成形如“3-6”、“6-11”等，才可以计算各级筛孔所占比例"},
        {"Label1_jisuan", 0, "正在计算，请等待...(按Esc键停止计算)"}, {"Command1_jisuan", -1, "停止计算"},
    };
    for (const auto &d : design) {
        QWidget *w = f.control(d.name, d.index);
        ASSERT_NE(w, nullptr) << d.name << d.index;
        QString t = text(f, d.name, d.index);
        // text() reads a check box as "0" or "1", so other buttons are compared by their caption,
        // and Check5 is the one check box compared by caption instead of state.
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && !qobject_cast<QCheckBox *>(w))
            t = b->text();
        if (auto *c = qobject_cast<QCheckBox *>(w); c && QString(d.name) == "Check5")
            t = c->text();
        EXPECT_EQ(t, QString::fromUtf8(d.text)) << d.name << "(" << d.index << ")";
    }
    auto *combo = f.ctl<QComboBox>("Combo1");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // Only the item list is checked here; the current text "3" was checked with the design texts
    // above.
    EXPECT_EQ(items, QStringList({"0", "10", "20", "50", "100", "200", "500", "1000"}));

    const struct {
        const char *name;
        int index;
        // Compared as the integers backColor and foreColor return, in the same form vbColor takes
        // in the rendering test.
        uint32_t back, fore;
    } colours[] = {
        {"Text3", 4, 0xF4E6F0, 0xFF00FF},   {"mubiao", 2, 0xF4E6F0, 0xFF00FF}, {"Lab_Text1", 1, 0xFFFFFF, 0xFF0000},
        {"Lab_Text2", 5, 0xFFFFC0, 0xFF0000}, {"Lab_mubiao", 2, 0xFFFFC0, 0x000000},
        {"Lab_mubiao", 3, 0xFFFFFF, 0x000000}, {"Lab_cang", 4, 0xFFFFC0, 0x000000},
        {"Lab_jiage", 2, 0xFFFFFF, 0xFF0000}, {"Lab_Text20", 2, 0xFFFFC0, 0x808000},
        {"hecheng", 20, 0xFFFFC0, 0x808000},  {"hecheng", 7, 0x80FFFF, 0xC00000}, {"Label2", 42, 0x80FFFF, 0x000000},
        {"chazhi", 1, 0xC0E0FF, 0xFF0000},    {"Label2", 7, 0xC0E0FF, 0x000000},  {"zongjiage", -1, 0xFFFFFF, 0xC00000},
        {"taile", 2, 0xFFFFC0, 0x000000},     {"shaikong", 3, 0xFFFFFF, 0x000000}, {"Label2", 41, 0xFFFFC0, 0x000000},
        {"Label1", 0, 0xFFFFFF, 0x0000FF},    {"Label2", 10, 0xFFFFFF, 0x0040C0}, {"data1", -1, 0xC0FFC0, 0xFF00FF},
    };
    for (const auto &c : colours) {
        QWidget *w = f.control(c.name, c.index);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(backColor(w), c.back) << c.name << "(" << c.index << ")";
        EXPECT_EQ(foreColor(w), c.fore) << c.name << "(" << c.index << ")";
    }

    // Start visibility, placements of Form_Load, timers.
    for (const char *hidden : {"Frame1", "Frame3", "Frame4", "Frame5", "Picture2", "Picture3", "Picture4", "Picture5",
                               "Picture1_jisuan", "Command1", "Command2", "Command4", "Label8", "Text1_cha", "Lab_cha"})
        EXPECT_FALSE(shown(f, hidden)) << hidden;
    for (const char *visible : {"Frame2", "Picture1", "Label9", "data1", "Command6", "Label7"})
        EXPECT_TRUE(shown(f, visible)) << visible;
    EXPECT_FALSE(shown(f, "Shape2", 12));
    // Positions set by Form_Load come from twips; the three panels below sit at a fixed (100, 100)
    // in pixels instead.
    EXPECT_EQ(f.control("Frame1")->pos(), toPixels({13560, 780, 0, 0}).topLeft());
    EXPECT_EQ(f.control("Picture1_jisuan")->pos(), toPixels({3480, 2640, 0, 0}).topLeft());
    for (const char *panel : {"Picture2", "Picture3", "Picture5"})
        EXPECT_EQ(f.control(panel)->pos(), QPoint(100, 100)) << panel;
    // Intervals are in milliseconds; only Timer3 is checked to be inactive at construction.
    EXPECT_EQ(f.timer("Timer1")->interval(), 100);
    EXPECT_EQ(f.timer("Timer4")->interval(), 100);
    EXPECT_EQ(f.timer("Timer3")->interval(), 250);
    EXPECT_FALSE(f.timer("Timer3")->isActive());
    EXPECT_EQ(f.timer("Timer2")->interval(), 100);
    EXPECT_EQ(f.windowTitle(), "Gradalis");
    // The first Timer1 tick empties this flag, as the Startup test shows.
    EXPECT_EQ(f.kaishi_biaozhi, "开始");
    EXPECT_FALSE(f.bianji_moshi);
}

TEST(Window, MenusKeepTheirArrayIndices)
{
    ProgramFolder folder("menus");
    Form1 f;
    QStringList bar;
    // Only visible actions are counted, so the pop-up menus checked at the end of this test do not
    // appear in the bar.
    for (QAction *a : f.menuBar()->actions())
        if (a->isVisible())
            bar << a->text();
    EXPECT_EQ(bar, QStringList({"文件(&F)", "编辑(&E)", "查询(&U)", "计算(&C)", "工具(&G)", "帮助(&H)"}));

    // For each menu array: the indices that must exist, which of them are separators, and some
    // captions.
    const struct {
        const char *array;
        std::vector<int> indices;
        std::vector<int> separators;
        std::vector<std::pair<int, const char *>> captions;
    } arrays[] = {
        {"bianji", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {4}, {{0, "添加(&A)"}, {3, "修改(&E)"}, {5, "删除(&D)"}, {6, "删除全部记录(&Q)"}}},
        {"dayin1", {0, 1, 2, 3}, {1}, {{0, "普通打印(&A)"}, {3, "调用“生产级配”模板打印(&C)"}}},
        {"chakanmingcheng", {0, 1}, {1}, {{0, "自 定 义"}}},
        {"paixu", {0, 1, 2, 3, 4}, {3}, {{2, "按日期(&R)"}, {4, "恢复(&H)"}}},
        {"chufen1", {0, 1, 2, 3, 4, 5, 6, 7}, {1}, {{0, "将1#-6#全部转换为除粉后通过量(&A)"}, {2, "将1#转换(&B)"}, {7, "将6#转换(&G)"}}},
        {"chufeiliao1", {0, 1, 2, 3, 4, 5, 6, 7}, {1}, {{0, "将1#-6#全部转换为除顶层废料后通过量(&A)"}, {4, "将3#转换(&D)"}}},
        {"quzheng", {0}, {}, {{0, "使用AC-5设计级配"}}},
        {"bangzhu1", {0, 1, 4, 5, 6, 7, 8, 9, 10}, {4, 6, 9}, {{0, "Gradalis演示(&Y))"}, {5, "软件主页(&R)"}, {10, "打开计算器(&J)"}}},
        {"kuangzhuanhuan1", {0}, {}, {{0, "将矿料配合比转换为100%(&S)"}}},
        {"fuzhicang1", {0, 1}, {}, {{0, "复制1#仓筛分数据(&S)"}, {1, "1#仓使用“粘贴板”筛分数据(&T)"}}},
        {"fuzhishu1", {0, 1, 2}, {}, {{2, "复制平均筛分数据(&C)"}}},
    };
    for (const auto &a : arrays) {
        // Probing from -1 to 12 also proves gaps: bangzhu1(2) and (3) must be absent, and no array
        // has an element -1.
        for (int i = -1; i <= 12; ++i) {
            const bool exists = std::find(a.indices.begin(), a.indices.end(), i) != a.indices.end();
            QAction *item = f.menuItem(a.array, i);
            ASSERT_EQ(item != nullptr, exists) << a.array << "(" << i << ")";
            if (!item)
                continue;
            const bool separator = std::find(a.separators.begin(), a.separators.end(), i) != a.separators.end();
            EXPECT_EQ(item->isSeparator(), separator) << a.array << "(" << i << ")";
        }
        for (const auto &[i, caption] : a.captions)
            EXPECT_EQ(f.menuItem(a.array, i)->text(), QString::fromUtf8(caption)) << a.array << "(" << i << ")";
    }
    // No menu shows a "-": the separators of the tables carry no text.
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            EXPECT_NE(a->text(), "-") << m->title().toStdString();
            if (a->menu())
                walk(a->menu());
        }
    };
    walk(f.menu("wenjian"));
    walk(f.menu("bianjijilu"));
    walk(f.menu("chakan"));
    walk(f.menu("jisuan"));
    walk(f.menu("bangzhu"));
    // The fines arrays chu0 .. chu6 under chufen1(0) and chufen1(k + 1).
    for (int k = 0; k <= 6; ++k) {
        const QString name = QStringLiteral("chu%1").arg(k);
        QMenu *holder = f.menu("chufen1", k == 0 ? 0 : k + 1);
        ASSERT_NE(holder, nullptr) << k;
        // Twelve entries each: ten percentages, a separator and "自定义"; for example e = 0 gives
        // "除粉10%" and e = 9 gives "除粉100%".
        EXPECT_EQ(holder->actions().size(), 12);
        for (int e = 0; e <= 9; ++e)
            EXPECT_EQ(f.menuItem(name, e)->text(), QStringLiteral("除粉%1%").arg(10 * (e + 1)));
        EXPECT_TRUE(f.menuItem(name, 10)->isSeparator());
        EXPECT_EQ(f.menuItem(name, 11)->text(), "自定义");
        EXPECT_EQ(f.menuItem(name, 11)->parent(), holder);
    }
    // The Edit menu shows six entries, one a separator.
    int visible = 0, separators = 0;
    // Only visible actions count, so hidden entries such as bianji(2) are left out of the six.
    for (QAction *a : f.menu("bianjijilu")->actions())
        if (a->isVisible()) {
            ++visible;
            separators += a->isSeparator();
        }
    EXPECT_EQ(visible, 6);
    EXPECT_EQ(separators, 1);
    // Pop-up menus exist but never show in the bar.
    for (const char *popup : {"kuangzhuanhuan", "fuzhicang", "fuzhishu"}) {
        ASSERT_NE(f.menu(popup), nullptr);
        EXPECT_FALSE(f.menu(popup)->menuAction()->isVisible());
    }
    EXPECT_EQ(f.menu("fuzhishu")->title(), "复制筛分数据2");
}

// ---------------------------------------------------------------- start-up

TEST(Startup, ShowsTheNewestRecipeInViewMode)
{
    ProgramFolder folder("startup");
    // Three records; the window first opens on record 1, and after the start-up tick it must show
    // record 3, whose month " 5", stop flags, remarks with a line break and 超限系数 are checked
    // below.
    makeDb(folder.db(), {
                            {{"配方编号", "1"}, {"年", "2025"}, {"月", "01"}, {"日", "10"}, {"6号1", "11"}},
                            {{"配方编号", "2"}, {"年", "2025"}, {"月", "06"}, {"日", "01"}, {"6号1", "22"}},
                            {{"配方编号", "3"},
                             {"年", "2026"},
                             {"月", " 5"},
                             {"日", "07"},
                             {"6号1", "33.5"},
                             {"1号20", "停用"},
                             {"仓名称1", "10-20"},
                             {"仓位停用6", "1"},
                             {"说明", "第一行\n第二行"},
                             {"超限系数", "50"}},
                        });
    ScriptedDialogs dialogs; // no box may show
    Window w;
    Form1 &f = w.form;
    showAndOpen(f);
    EXPECT_EQ(text(f, "Text1", 1), "11"); // the navigator opened on the first row
    f.Timer1_Timer();                     // first tick: the start-up work
    EXPECT_TRUE(f.kaishi_biaozhi.isEmpty());
    // The version suffix appears only after the first tick; before it the title is the plain
    // "Gradalis".
    EXPECT_EQ(f.windowTitle(), "Gradalis5.60");
    f.Timer4_Timer(); // syncs and refreshes: the refresh normalises the row shown
    f.Timer4_Timer(); // syncs the normalised texts
    EXPECT_EQ(text(f, "peifangbianhao"), "3");
    EXPECT_EQ(text(f, "Text1", 1), "33.5");
    EXPECT_EQ(text(f, "Text20", 6), "停用");
    EXPECT_EQ(text(f, "cang", 1), "10-20");
    EXPECT_EQ(text(f, "yue"), "05");
    EXPECT_EQ(text(f, "Combo1"), "50");
    EXPECT_TRUE(f.ctl<QCheckBox>("Check2", 6)->isChecked());
    EXPECT_FALSE(f.ctl<QCheckBox>("Check2", 5)->isChecked());
    // View mode: boxes hidden, their labels show the values.
    EXPECT_FALSE(f.bianji_moshi);
    EXPECT_FALSE(shown(f, "Text1", 1));
    EXPECT_TRUE(shown(f, "Lab_Text1", 1));
    EXPECT_EQ(text(f, "Lab_Text1", 1), "33.5");
    EXPECT_EQ(text(f, "Lab_Text20", 6), "停用");
    EXPECT_EQ(text(f, "Lab_shuoming"), "第一行\n第二行");
    // The loop below confirms that every label equals its box's text, so the box holds "0.0" as
    // well.
    EXPECT_EQ(text(f, "Lab_mubiao", 1), "0.0");
    for (size_t i = 0; i < f.sheet().viewLabels().size(); ++i) {
        if (QLabel *l = f.sheet().viewLabels()[i]) {
            EXPECT_EQ(l->text(), boxText(f.sheet().boundControls()[i])) << boundColumns()[i].column;
        }
    }
    EXPECT_TRUE(f.timer("Timer1")->isActive());
    EXPECT_TRUE(f.timer("Timer4")->isActive());
    // The data control is opened on the fixture database inside the program folder.
    EXPECT_EQ(f.data1()->DatabaseName().toStdString(), folder.db());
    f.hide();
}

TEST(Startup, MissingDatabaseKeepsTheDesignTextsAndTellsTheUser)
{
    ProgramFolder folder("nodb");
    // The path the message must name: the database file under the folder's "数据库" subdirectory.
    const QString path = QString::fromStdString(joinPath(joinPath(folder.dir.string(), "数据库"), "沥青配方表"));
    ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("打不开配方数据库“%1”,错误号:53").arg(path));
    Window w;
    Form1 &f = w.form;
    showAndOpen(f);
    // The message was shown while the window was shown and opened, before any tick.
    EXPECT_TRUE(dialogs.allAnswered());
    f.Timer1_Timer(); // the start-up work finds no records and goes on
    f.Timer4_Timer();
    // With no database, design texts such as "70" and "玄武岩" stay in both the boxes and their view
    // labels.
    EXPECT_EQ(text(f, "Text5", 3), "70");
    EXPECT_EQ(text(f, "Lab_Text5", 3), "70");
    EXPECT_EQ(text(f, "Lab_Text20", 4), "23");
    EXPECT_EQ(text(f, "Lab_chandi", 1), "玄武岩");
    EXPECT_EQ(f.windowTitle(), "Gradalis5.60");
    EXPECT_FALSE(f.data1()->isOpen());
    f.hide();
}

// A file of the earlier layout that cannot be moved to the present one: the
// message says why, and the file stays as it was.
TEST(Startup, AFileThatCannotBeMovedIsReportedWithTheReason)
{
    ProgramFolder folder("nomove");
    const std::string db = folder.db();
    // A file in the earlier layout with a trigger on table 配方, which the expected message names as
    // the reason it cannot be moved.
    ASSERT_TRUE(makeWideDb(db, {{{"配方编号", "1"}}}, {},
                           "CREATE TABLE 日志 (x); CREATE TRIGGER 记录 AFTER DELETE ON 配方 BEGIN INSERT INTO 日志 "
                           "VALUES (old.id); END;"));
    std::ifstream in(db, std::ios::binary);
    // The file's raw bytes before the window opens it; they must match byte for byte afterwards.
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("打不开配方数据库“%1”,错误号:3049\n数据库不能转换为新的格式,文件未改动: "
                                         "表 配方 上有触发器“记录”,新的格式中无法保留它")
                              .arg(QString::fromStdString(db)));
    Window w;
    showAndOpen(w.form);
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(w.form.data1()->isOpen());
    w.form.hide();
    std::ifstream again(db, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
}

TEST(Startup, BoundTextsRoundTrip)
{
    ProgramFolder folder("roundtrip");
    Form1 f;
    std::vector<std::string> texts;
    for (size_t i = 0; i < boundColumns().size(); ++i) {
        const auto &c = boundColumns()[i];
        // Check2 and Check3 columns can only hold states, so they get "1" for odd indices and "0"
        // for even; every other column gets a unique "v<i>", and the remarks also get a line
        // break.
        if (c.control == "Check2" || c.control == "Check3")
            texts.push_back(c.index % 2 ? "1" : "0");
        else
            texts.push_back("v" + std::to_string(i) + (c.control == "shuoming" ? "\nzwei" : ""));
    }
    // A 70000-character text ending in a line break must also come back unchanged.
    texts[boundIndexOf("zhibiao")] = std::string(70000, 'x') + "\n"; // long, and with a line break
    f.sheet().showBound(texts);
    EXPECT_EQ(f.sheet().boundTexts(), texts);
    // An empty check-box column shows clear and reads back "0".
    texts[boundIndexOf("Check3", 1)] = "";
    f.sheet().showBound(texts);
    EXPECT_FALSE(f.ctl<QCheckBox>("Check3", 1)->isChecked());
    EXPECT_EQ(f.sheet().boundTexts()[boundIndexOf("Check3", 1)], "0");
}

TEST(Startup, SieveCalculatorFileIsReadBack)
{
    // 34 boxes in file order: Text16, Text17, then Text18(i) and Text19(i) alternating for i from
    // 0 to 15.
    auto boxes = [](const Form1 &f) {
        QStringList out{text(f, "Text16"), text(f, "Text17")};
        for (int i = 0; i <= 15; ++i)
            out << text(f, "Text18", i) << text(f, "Text19", i);
        return out;
    };
    auto linesFor = [](int n) {
        std::vector<std::string> lines;
        for (int k = 1; k <= n; ++k)
            lines.push_back(k == 3 ? "筛余 12.5" : "L" + std::to_string(k));
        return lines;
    };
    // 34 lines fill every box, 36 lines fill them and drop the extra two, 10 lines fill only the
    // first ten boxes, and 0 writes no file at all.
    for (int n : {34, 36, 10, 0}) {
        ProgramFolder folder("shaifen");
        if (n > 0) {
            ASSERT_TRUE(writeAnsiLines(joinPath(folder.dir.string(), "shaifen.qsd"), linesFor(n)));
        }
        ScriptedDialogs dialogs; // a short or missing file is not reported
        Form1 f;
        const QStringList got = boxes(f);
        for (int k = 0; k < 34; ++k) {
            // A box past the end of a short file is expected to be empty.
            const QString expected = k < n ? QString::fromStdString(linesFor(n)[k]) : QString();
            EXPECT_EQ(got[k], expected) << "lines " << n << " box " << k;
        }
    }
    // Ten lines: Text16, Text17, then Text18(0..3) and Text19(0..3).
    ProgramFolder folder("shaifen10");
    ASSERT_TRUE(writeAnsiLines(joinPath(folder.dir.string(), "shaifen.qsd"), linesFor(10)));
    Form1 f;
    EXPECT_EQ(text(f, "Text19", 3), "L10");
    EXPECT_EQ(text(f, "Text18", 4), "");
}

TEST(Startup, RegistrationStartsOurToolByAbsolutePath)
{
    ProgramFolder folder("regsvr");
    const auto out = folder.dir / "args.txt";
    const auto tool = folder.dir / "regsvr32";
    {
        std::ofstream s(tool);
        s << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << out.string() << ".tmp' && mv '" << out.string() << ".tmp' '"
          << out.string() << "'\n";
    }
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    Form1 f;
    // Polls up to 100 times 20 ms, about 2 s, because the tool runs on its own after the
    // constructor returns.
    for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(out);
    std::string args((std::istreambuf_iterator<char>(in)), {});
    // The component in the program folder comes first, then "/s".
    EXPECT_EQ(args, (folder.dir / "Splinora.so").string() + "|/s|");
}

// ---------------------------------------------------------------- modes

TEST(Modes, SwitchTable)
{
    ProgramFolder folder("modes");
    folder.oneRecipe();
    Window w;
    Form1 &f = w.form;
    // A preset item added at start-up follows the switch like the design one.
    f.addMenuItem(f.menu("shejijipei"), "quzheng", 1, "使用AC-13设计级配");
    f.ctl<QCheckBox>("Check2", 3)->setChecked(true);

    struct Group {
        QString name;
        std::vector<int> indices;
    };
    // Controls shown only in edit mode, with the indices checked for each; the sieve row boxes are
    // added below.
    std::vector<Group> editOnly = {
        {"fuhefeimingcheng", {-1}}, {"peifangbianhao", {-1}}, {"cang", {1, 2, 3, 4, 5, 6}},
        {"shaikongfanwei", {1, 2, 3, 4, 5, 6}}, {"mubiao", {1, 5, 15}}, {"Text20", {1, 2, 3, 4, 5, 6, 7}},
        {"chandi", {1, 7}}, {"huayandanhao", {1, 7}}, {"jiage", {1, 7}}, {"Check1", {1, 2, 3, 4, 5, 6, 7}},
        {"Check2", {1, 2, 3, 4, 5, 6, 7}}, {"Check3", {1, 2, 3, 4, 5, 6, 7}}, {"youshibi", {-1}},
        {"liqingjiage", {-1}}, {"kuangliaosunhao", {-1}}, {"liqingsunhao", {-1}}, {"Label2", {24, 10}},
        {"Combo1", {-1}}, {"shuoming", {-1}}, {"zhibiao", {-1}}, {"nian", {-1}}, {"yue", {-1}}, {"ri", {-1}},
        {"Label5", {0, 1, 2}}, {"Command3", {-1}}, {"Frame3", {-1}}, {"Check5", {-1}},
    };
    for (int r = 1; r <= 15; ++r)
        editOnly.push_back({QStringLiteral("Text%1").arg(r), std::vector<int>(std::begin(kRowElements), std::end(kRowElements))});

    const char *editMenus[] = {"baocun", "quxiao", "jisuanpeifang", "geshihuashuzi", "choufenhou", "shejijipei",
                               "pingjun_mubiao", "shiyong_fuzhi_mubiao"};
    const char *viewMenus[] = {"tuichu", "qvt_tianjia", "qvt_fuzhi", "chamingcheng", "chakanbianhao", "jingxingpaixu"};
    f.show();
    // Switching twice each way catches state left over from an earlier switch.
    for (bool edit : {true, false, true, false}) {
        // Shown by hand before every switch; both switches must hide them again.
        f.ctl<QLineEdit>("Text1_cha")->setVisible(true);
        f.control("Lab_cha")->setVisible(true);
        f.nengfoubianji(edit);
        EXPECT_EQ(f.bianji_moshi, edit);
        for (const auto &g : editOnly)
            for (int i : g.indices)
                EXPECT_EQ(shown(f, g.name, i), edit) << g.name.toStdString() << "(" << i << ") edit=" << edit;
        EXPECT_EQ(shown(f, "Frame2"), !edit);
        EXPECT_TRUE(shown(f, "Lab_Text1", 1)); // view labels stay in both modes
        EXPECT_FALSE(shown(f, "Frame4"));      // never shown; its controls follow the switch all the same
        EXPECT_FALSE(shown(f, "Text1_cha"));
        EXPECT_FALSE(shown(f, "Lab_cha"));
        for (int i = 1; i <= 6; ++i) {
            // Bin headers are Label2(28), (30) ... (38), i.e. 2i + 26 for bins 1 to 6; screen
            // headers are Label2(12) to (17).
            auto *bin = f.ctl<QLabel>("Label2", 2 * i + 26);
            EXPECT_EQ(bin->text(), edit ? QStringLiteral("%1#").arg(i) : QStringLiteral("%1#料仓").arg(i));
            EXPECT_EQ(bin->width(), px(edit ? 495 : 975));
            auto *screen = f.ctl<QLabel>("Label2", i + 11);
            EXPECT_EQ(screen->text(), edit ? QStringLiteral("%1#").arg(i) : QStringLiteral("%1#筛").arg(i));
            EXPECT_EQ(screen->width(), px(edit ? 495 : 975));
        }
        // Both headers move up by 150 twips in view mode.
        EXPECT_EQ(f.control("Label2", 40)->y(), px(edit ? 1250 : 1100));
        EXPECT_EQ(f.control("Label2", 18)->y(), px(edit ? 8580 : 8430));
        EXPECT_EQ(backColor(f.control("shuoming")), edit ? 0xF4E6F0u : 0xFFFFFFu);
        EXPECT_EQ(foreColor(f.control("shuoming")), edit ? 0xFF00FFu : 0xFF0000u);
        for (const char *m : editMenus)
            EXPECT_EQ(f.menuItem(m)->isEnabled(), edit) << m;
        for (int i : {0, 1})
            EXPECT_EQ(f.menuItem("quzheng", i)->isEnabled(), edit);
        EXPECT_EQ(f.menuItem("fuzhicang1", 1)->isEnabled(), edit);
        EXPECT_TRUE(f.menuItem("fuzhicang1", 0)->isEnabled());
        EXPECT_TRUE(f.menuItem("fuzhi_mubiao")->isEnabled());
        EXPECT_TRUE(f.menuItem("dayin1", 0)->isEnabled());
        EXPECT_TRUE(f.menuItem("shaifenjisuan")->isEnabled());
        for (const char *m : viewMenus)
            EXPECT_EQ(f.menuItem(m)->isEnabled(), !edit) << m;
        for (int i : {0, 1, 3, 5, 6}) // (2) is never shown, and a hidden item cannot be chosen anyway
            EXPECT_EQ(f.menuItem("bianji", i)->isEnabled(), !edit) << i;
        // The four navigation buttons of data1 work only in view mode.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(f.data1()->button(b)->isEnabled(), !edit);
        // A hidden stop box keeps its value.
        EXPECT_TRUE(f.ctl<QCheckBox>("Check2", 3)->isChecked());
        // Close is refused while editing and closes the window in view mode.
        if (edit) {
            EXPECT_FALSE(f.close());
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(w.ended, 0);
        }
    }
    // The loop ends in view mode, so this close succeeds and ends the program exactly once.
    EXPECT_TRUE(f.close());
    EXPECT_EQ(w.ended, 1);
    EXPECT_EQ(f.Form8, nullptr); // unloaded with the window
}

TEST(Shutdown, ExitAsksFirst)
{
    ProgramFolder folder("exit");
    folder.oneRecipe();
    Window w;
    Form1 &f = w.form;
    f.show();
    {
        ScriptedDialogs dialogs;
        // Answering no keeps the window open and does not end the program.
        dialogs.expectYesNo("确实要_退出_吗?", false);
        f.menuItem("tuichu")->trigger();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(w.ended, 0);
    }
    {
        ScriptedDialogs dialogs;
        dialogs.expectYesNo("确实要_退出_吗?", true);
        // A curve object is set up so the test can see that exit releases it.
        f.quxian = std::make_unique<CurveClient>();
        const auto start = std::chrono::steady_clock::now();
        f.menuItem("tuichu")->trigger();
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150)); // the 0.2 s pump
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(w.ended, 1);
        EXPECT_EQ(f.quxian, nullptr); // the curve object is released
    }
}

// ---------------------------------------------------------------- keys and mouse

TEST(Events, EscFromAnyControlRequestsTheStop)
{
    ProgramFolder folder("esc");
    folder.oneRecipe();
    Form1 f;
    f.show();
    f.nengfoubianji(true);
    auto *box = f.ctl<QLineEdit>("Text4", 2);
    box->setFocus();
    QApplication::processEvents();
    // An ordinary key typed into a box leaves the stop request empty.
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_TRUE(f.tingzhi.isEmpty());
    // Escape pressed in a child box reaches the window's key handling and sets the stop request.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(f.tingzhi, "停止");
    f.tingzhi.clear();
    // A direct call with key code 13 must not set the stop request.
    f.Form_KeyPress(13);
    EXPECT_TRUE(f.tingzhi.isEmpty());
    f.nengfoubianji(false);
    f.hide();
}

TEST(Events, MouseOnTheBareWindowOnly)
{
    ProgramFolder folder("mouse");
    folder.oneRecipe();
    Form1 f;
    f.show();
    QApplication::processEvents();
    QWidget *sheet = f.sheet().surface();
    // Press and release events carry their button in the button state as well; a move carries no
    // button.
    auto send = [&](QWidget *target, QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    QMenu *calc = f.menu("jisuan");
    int popups = 0;
    QObject::connect(calc, &QMenu::aboutToShow, [&] { ++popups; });
    const QPoint bare(3, 3);
    // The point must fall on the bare sheet, or the events below would go to a control.
    ASSERT_EQ(sheet->childAt(bare), nullptr);
    // A left release on the bare sheet does not pop up the menu; a right release does.
    send(sheet, QEvent::MouseButtonRelease, Qt::LeftButton, bare);
    EXPECT_FALSE(calc->isVisible());
    send(sheet, QEvent::MouseButtonRelease, Qt::RightButton, bare);
    EXPECT_TRUE(calc->isVisible());
    EXPECT_EQ(popups, 1); // one release, one run of the handler
    calc->hide();
    // Over a control the event is the control's, not the window's.
    QWidget *label = f.control("taile", 1);
    // The label is a child of the sheet, so its geometry centre is in the sheet's coordinates.
    send(sheet, QEvent::MouseButtonRelease, Qt::RightButton, label->geometry().center());
    EXPECT_FALSE(calc->isVisible());

    // Shown by hand; a move over a control leaves it, and a move over the bare sheet hides it.
    QWidget *magnifier = f.control("Picture4");
    magnifier->setVisible(true);
    send(sheet, QEvent::MouseMove, Qt::NoButton, label->geometry().center());
    EXPECT_FALSE(magnifier->isHidden());
    send(sheet, QEvent::MouseMove, Qt::NoButton, bare);
    EXPECT_TRUE(magnifier->isHidden());
    f.hide();
}

// ---------------------------------------------------------------- rendering

TEST(Rendering, WindowPaintsTheSheet)
{
    ProgramFolder folder("render");
    makeDb(folder.db(), {{{"配方编号", "7"}, {"年", "2026"}, {"6号1", "12.5"}, {"下限5", "90"}}});
    ScriptedDialogs dialogs;
    Form1 f;
    f.resize(1400, 820);
    showAndOpen(f);
    f.Timer1_Timer();
    f.Timer4_Timer();
    QApplication::processEvents();
    // Only checked to be non-null; the pixel checks use the whole sheet's grab.
    const QImage view = f.grab().toImage();
    const QImage whole = f.sheet().surface()->grab().toImage();
    ASSERT_FALSE(view.isNull());
    ASSERT_FALSE(whole.isNull());
    const std::string png = (folder.dir / "form1.png").string();
    ASSERT_TRUE(whole.save(QString::fromStdString(png)));
    // A blank or near-empty image would save smaller than 5000 bytes.
    EXPECT_GT(std::filesystem::file_size(png), 5000u);
    EXPECT_EQ(whole.size(), f.sheet().surface()->size());
    // Not blank: many colours, and the pale header colour of the grid somewhere.
    QSet<QRgb> colours;
    for (int y = 0; y < whole.height(); y += 3)
        for (int x = 0; x < whole.width(); x += 3)
            colours.insert(whole.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    // Two pixels inside the right edge of header Label2(41), clear of its caption, where its back
    // colour 0xFFFFC0 from the design table shows.
    const QPoint inHeader = f.control("Label2", 41)->geometry().center() + QPoint(f.control("Label2", 41)->width() / 2 - 2, 0);
    EXPECT_EQ(whole.pixelColor(inHeader), vbColor(0xFFFFC0));
    // Text1(2) of row 1: its white view label shows in view mode, the box above it in edit mode.
    const QRect cell = f.control("Text1", 2)->geometry();
    const QPoint edge(cell.right() - 2, cell.center().y()); // clear of the text "0"
    // In view mode the white view label covers the cell.
    EXPECT_EQ(whole.pixelColor(edge), vbColor(0xFFFFFF));
    f.nengfoubianji(true);
    QApplication::processEvents();
    const QImage edit = f.sheet().surface()->grab().toImage();
    ASSERT_TRUE(edit.save(QString::fromStdString((folder.dir / "form1_edit.png").string())));
    // In edit mode the box shows its own back colour, the same 0xF4E6F0 the design table gives the
    // edit boxes.
    EXPECT_EQ(edit.pixelColor(edge), vbColor(0xF4E6F0));
    f.nengfoubianji(false);
    f.hide();
}
