// The calculation and the editing tools on the main window: the handlers are
// driven offscreen, through their menus and mouse events, and the sheet's
// labels, cells and colours are read back.
#include "calc/gradation.h"
#include "base/failure.h"
#include "support/fixture_db.h"
#include "window_helpers.h"
#include "platform/files.h"
#include "shell/form1.h"
#include "shell/vbcolor.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kx;
using namespace kx::test;

namespace {


// Names the boxes of sheet row r, so row(9) is "Text9"; the index passed alongside picks the
// element, where 1 to 7 are the bins (7 being the filler) and 11 and 12 the lower and upper
// limits.
QString row(int r) { return QStringLiteral("Text%1").arg(r); }

// What the change watcher does before it refreshes: every view label shows its box.
void copyToViewLabels(Form1 &f)
{
    // Bound controls and view labels are walked as parallel lists by the same index; a null label
    // is skipped, so only controls that have a view label get their box text copied.
    for (size_t i = 0; i < f.sheet().boundControls().size(); ++i)
        if (QLabel *l = f.sheet().viewLabels()[i])
            l->setText(boxText(f.sheet().boundControls()[i]));
}

// Every number of the sheet emptied: passing cells, limits, targets, proportions, prices and the cost inputs.
void clearSheet(Form1 &f)
{
    // Fifteen sheet rows, each with its seven bin cells, its two limits (elements 11 and 12) and
    // its target box; elements 8 to 10 are left as they are.
    for (int r = 1; r <= 15; ++r) {
        for (int e : {1, 2, 3, 4, 5, 6, 7, 11, 12})
            set(f, row(r), e, "");
        set(f, "mubiao", r, "");
    }
    // Seven per-bin values: the proportions in Text20 and the prices in jiage.
    for (int i = 1; i <= 7; ++i) {
        set(f, "Text20", i, "");
        set(f, "jiage", i, "");
    }
    // These are single controls, so -1 is passed in place of an array index, as it is for every
    // control used without one.
    for (const char *single : {"youshibi", "kuangliaosunhao", "liqingsunhao", "liqingjiage"})
        set(f, single, -1, "");
}

// The calculation reads the view labels rather than the boxes, so a set box only counts once it is
// copied; calling Command1_Click alone works on the last copied texts, as the range-colour test
// shows with its target.
void calculate(Form1 &f)
{
    copyToViewLabels(f);
    f.Command1_Click();
}

// The deviation-score example: bins 1#, 2# and the filler over 15 rows with limits and targets.
void scoreExample(Form1 &f)
{
    clearSheet(f);
    // Each row holds bin 1#, bin 2#, the filler, the lower limit, the upper limit and the target,
    // in the order the loop below writes them to elements 1, 2, 7, 11, 12 and the mubiao box.
    const double rows[15][6] = {
        {100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100},
        {100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100}, {92, 100, 100, 90, 100, 95},
        {70, 100, 100, 76, 92, 84},     {30, 100, 100, 60, 80, 70},     {4, 90, 100, 34, 62, 48},
        {2, 68, 100, 20, 48, 34},       {1, 48, 100, 13, 36, 24.5},     {1, 33, 100, 9, 26, 17.5},
        {1, 22, 98, 7, 18, 12.5},       {1, 14, 95, 5, 14, 9.5},        {0.5, 8, 85, 4, 7, 6},
    };
    for (int r = 1; r <= 15; ++r) {
        const auto &v = rows[r - 1];
        set(f, row(r), 1, QString::number(v[0]));
        set(f, row(r), 2, QString::number(v[1]));
        set(f, row(r), 7, QString::number(v[2]));
        set(f, row(r), 11, QString::number(v[3]));
        set(f, row(r), 12, QString::number(v[4]));
        set(f, "mubiao", r, QString::number(v[5]));
    }
    // Bins 3# and 4# are empty and 5# and 6# carry the stop text, so the proportions total 60 + 35
    // + 5 = 100; Combo1 sets the factor to 3.
    const char *proportions[] = {"60", "35", "", "", "停用", "停用", "5"};
    for (int i = 1; i <= 7; ++i)
        set(f, "Text20", i, QString::fromUtf8(proportions[i - 1]));
    set(f, "Combo1", -1, "3");
}

// Reads the 15 cells of one element, top row first, so a whole column can be compared in a single
// expectation.
QStringList column(const Form1 &f, int bin)
{
    QStringList out;
    for (int r = 1; r <= 15; ++r)
        out << text(f, row(r), bin);
    return out;
}

// Writes the 15 cells of one element; values is indexed without a check, so it must hold at least
// 15 entries.
void setColumn(Form1 &f, int bin, const QStringList &values)
{
    for (int r = 1; r <= 15; ++r)
        set(f, row(r), bin, values[r - 1]);
}

QStringList proportions(const Form1 &f)
{
    QStringList out;
    for (int i = 1; i <= 7; ++i)
        out << text(f, "Text20", i);
    return out;
}

// A preset item as the start-up work adds it.
void addPreset(Form1 &f, int index, const QString &caption)
{
    // The item is added to the "shejijipei" menu under the "quzheng" array at index, and the
    // lambda captures the index by value so each item applies its own preset.
    QAction *item = f.addMenuItem(f.menu("shejijipei"), "quzheng", index, caption);
    QObject::connect(item, &QAction::triggered, &f, [&f, index] { f.quzheng_Click(index); });
}

void showWindow(Form1 &f)
{
    f.show();
    QApplication::processEvents(); // the navigator opens after the first show
    // A second pass lets events posted during the first one run before the test goes on.
    QApplication::processEvents();
}

// The pop-up menu shown now, by name, closing it; empty when none is shown.
QString openPopup(const Form1 &f)
{
    QString shown;
    // At most one of the three right-click menus may be visible; each visible one is hidden, so
    // the next click starts with none shown.
    for (const char *name : {"jisuan", "kuangzhuanhuan", "fuzhicang"}) {
        QMenu *m = f.menu(name);
        if (m->isVisible()) {
            EXPECT_TRUE(shown.isEmpty()) << "two menus open";
            shown = QString::fromLatin1(name);
            m->hide();
        }
    }
    return shown;
}

} // namespace

// ---------------------------------------------------------------- Command1: blend, cost, ratios, colours

TEST(Calculation, BlendCostAndRatioExample)
{
    ProgramFolder folder("calc_example");
    Form1 f;
    clearSheet(f);
    // Proportions 35, 45 and 20 with bin 4# stopped total 100, and only the first three prices are
    // filled.
    const char *q[] = {"35", "45", "20", "停用", "", "", ""};
    for (int i = 1; i <= 7; ++i)
        set(f, "Text20", i, QString::fromUtf8(q[i - 1]));
    for (int i = 1; i <= 3; ++i)
        set(f, "jiage", i, QStringList({"60", "55", "70"})[i - 1]);
    set(f, "youshibi", -1, "4.5");
    set(f, "kuangliaosunhao", -1, "1");
    set(f, "liqingsunhao", -1, "0.5");
    set(f, "liqingjiage", -1, "4199");
    // Row 9 (4.75 mm) and row 12 (0.6 mm); bin 4# reads 0, the others are empty.
    const struct {
        int r;
        const char *p1, *p2, *p3, *lower, *upper, *target;
    } rows[] = {{9, "62.3", "15.7", "98.9", "40", "60", "50.0"}, {12, "8.1", "2.3", "66.4", "12", "17", "16.0"}};
    for (const auto &d : rows) {
        set(f, row(d.r), 1, d.p1);
        set(f, row(d.r), 2, d.p2);
        set(f, row(d.r), 3, d.p3);
        set(f, row(d.r), 4, "0");
        set(f, row(d.r), 11, d.lower);
        set(f, row(d.r), 12, d.upper);
        set(f, "mubiao", d.r, d.target);
    }
    set(f, "Combo1", -1, "20");
    set(f, "shuoming", -1, "第一行\n第二行");
    calculate(f);

    // The total is the sum of the proportions that take part, 35 + 45 + 20 = 100, written without
    // decimals.
    EXPECT_EQ(text(f, "hecheng", 20), "100");
    EXPECT_EQ(text(f, "zongjiage"), "240");
    EXPECT_EQ(text(f, "hecheng", 9), "48.6");
    // The ratios agree with (shown blend − target) divided by the gap from the target to the limit
    // on the blend's side: (48.6 − 50) / (50 − 40) = −0.14 and (17.2 − 16) / (17 − 16) = 1.20, the
    // positive value carrying a leading space.
    EXPECT_EQ(text(f, "chazhi", 9), "-0.14");
    EXPECT_EQ(text(f, "hecheng", 12), "17.2");
    EXPECT_EQ(text(f, "chazhi", 12), " 1.20");
    // Label7 repeats the factor text and Label8 the remarks, line break included.
    EXPECT_EQ(text(f, "Label7"), "20");
    EXPECT_EQ(text(f, "Label8"), "第一行\n第二行");

    // Row 9 at 48.6 lies inside 40..60 and shows dark blue on light yellow, while row 12 at 17.2
    // lies above 17 and shows red on salmon; the Shape1 behind each blend takes the same back
    // colour.
    EXPECT_EQ(foreColor(f.control("hecheng", 9)), kDarkBlue);
    EXPECT_EQ(backColor(f.control("hecheng", 9)), kLightYellow);
    EXPECT_EQ(backColor(f.control("Shape1", 9)), kLightYellow);
    EXPECT_EQ(foreColor(f.control("hecheng", 12)), kRed);
    EXPECT_EQ(backColor(f.control("hecheng", 12)), kSalmon);
    EXPECT_EQ(backColor(f.control("Shape1", 12)), kSalmon);
    // In both rows the limits are in order and hold the target, so the labels and boxes keep the
    // normal dark blue, magenta and lavender.
    for (int r : {9, 12}) {
        EXPECT_EQ(foreColor(f.control("Lab_mubiao", r)), kDarkBlue);
        EXPECT_EQ(foreColor(f.control("mubiao", r)), kMagenta);
        EXPECT_EQ(backColor(f.control("mubiao", r)), kLavender);
        for (int e : {11, 12}) {
            EXPECT_EQ(foreColor(f.control("Lab_" + row(r), e)), kDarkBlue);
            EXPECT_EQ(foreColor(f.control(row(r), e)), kMagenta);
            EXPECT_EQ(backColor(f.control(row(r), e)), kLavender);
        }
    }
}

TEST(Calculation, RangeColoursReachEveryControlOfTheRow)
{
    ProgramFolder folder("calc_colours");
    Form1 f;
    // Row 1: one bin at 100 % with the given passing, limits and target.
    const struct {
        const char *passing, *lower, *upper, *target;
        BgrColour blendFore, blendBack, targetLabel, targetFore, targetBack, limitLabel, limitFore, limitBack;
    } cases[] = {
        // Equal limits and a blend on them: inside, not on a limit.
        {"100", "100", "100", "100", kDarkBlue, kLightYellow, kDarkBlue, kMagenta, kLavender, kDarkBlue, kMagenta, kLavender},
        {"99.9", "100", "100", "100", kRed, kSalmon, kDarkBlue, kMagenta, kLavender, kDarkBlue, kMagenta, kLavender},
        // On a limit: pink backs, orange target label.
        {"40", "40", "60", "60", kDarkBlue, kPink, kOrange, kMagenta, kPink, kDarkBlue, kMagenta, kLavender},
        // Target outside.
        {"50", "40", "60", "70", kDarkBlue, kLightYellow, kRed, kRed, kSalmon, kDarkBlue, kMagenta, kLavender},
        // Limits out of order: everything of the row outside.
        {"50", "60", "40", "50", kRed, kSalmon, kRed, kRed, kSalmon, kRed, kRed, kSalmon},
    };
    // The form is reused across cases, so the sheet is cleared each time to keep one case's limits
    // and targets out of the next.
    for (const auto &c : cases) {
        clearSheet(f);
        set(f, "Text20", 1, "100");
        set(f, "Text1", 1, c.passing);
        set(f, "Text1", 11, c.lower);
        set(f, "Text1", 12, c.upper);
        set(f, "mubiao", 1, c.target);
        // The cases read as follows: with equal limits of 100 a blend of 100 counts as inside and
        // 99.9 as outside; a blend or target on a limit turns the backs pink and the target label
        // orange; reversed limits mark every control of the row red on salmon.
        calculate(f);
        SCOPED_TRACE(std::string(c.passing) + " in " + c.lower + ".." + c.upper + " target " + c.target);
        EXPECT_EQ(foreColor(f.control("hecheng", 1)), c.blendFore);
        EXPECT_EQ(backColor(f.control("hecheng", 1)), c.blendBack);
        EXPECT_EQ(backColor(f.control("Shape1", 1)), c.blendBack);
        EXPECT_EQ(foreColor(f.control("Lab_mubiao", 1)), c.targetLabel);
        EXPECT_EQ(foreColor(f.control("mubiao", 1)), c.targetFore);
        EXPECT_EQ(backColor(f.control("mubiao", 1)), c.targetBack);
        for (int e : {11, 12}) {
            EXPECT_EQ(foreColor(f.control("Lab_Text1", e)), c.limitLabel);
            EXPECT_EQ(foreColor(f.control("Text1", e)), c.limitFore);
            EXPECT_EQ(backColor(f.control("Text1", e)), c.limitBack);
        }
    }
    // The target colour follows the view label, not the box, until the watcher copies it.
    set(f, "Text1", 11, "40");
    set(f, "Text1", 12, "60");
    set(f, "mubiao", 1, "70");
    // A target of 70 above the upper limit 60 turns the target label red.
    calculate(f);
    EXPECT_EQ(foreColor(f.control("Lab_mubiao", 1)), kRed);
    set(f, "mubiao", 1, "60");
    // The box now says 60, but without the copy the calculation still sees the label's 70.
    f.Command1_Click();
    EXPECT_EQ(foreColor(f.control("Lab_mubiao", 1)), kRed); // still the label's 70
    EXPECT_EQ(foreColor(f.control("mubiao", 1)), kRed);
    // Once copied, 60 sits exactly on the upper limit, so the label turns orange.
    calculate(f);
    EXPECT_EQ(foreColor(f.control("Lab_mubiao", 1)), kOrange); // 60 on the upper limit
}

TEST(Calculation, DeviationScoreExampleAndFactors)
{
    ProgramFolder folder("calc_score");
    Form1 f;
    scoreExample(f);
    const struct {
        const char *factor;
        double score;
        const char *shown;
    } cases[] = {{"3", 0.2858342, "0.29"}, {"0", 0.2774509, "0.28"}, {"", 0.2774509, "0.28"},
                 {"abc", 0.2774509, "0.28"}, {"10", 0.3044991, "0.30"}};
    // The factors "0", "" and "abc" give the same score, so an empty or unreadable factor counts
    // as 0, while Label7 still shows the text as typed.
    for (const auto &c : cases) {
        set(f, "Combo1", -1, c.factor);
        calculate(f);
        // jisuanwucha returns the unrounded score, or no value when it cannot be computed;
        // wuchazhi shows it with two decimals.
        const std::optional<double> score = f.jisuanwucha();
        ASSERT_TRUE(score.has_value()) << c.factor;
        EXPECT_NEAR(*score, c.score, 5e-8) << c.factor;
        EXPECT_EQ(text(f, "wuchazhi"), c.shown) << c.factor;
        EXPECT_EQ(text(f, "Label7"), c.factor);
    }
    // The score divides by 100 while the blend shown is normalised by the total.
    set(f, "Combo1", -1, "3");
    set(f, "Text20", 1, "55");
    calculate(f);
    // With 55 the total is 55 + 35 + 5 = 95; row 1 is 100 in every bin, so its normalised blend is
    // 95×100 / 95 = "100.0", while the score, working over 100, grows from 0.29 to 5.78.
    EXPECT_EQ(text(f, "hecheng", 20), "95");
    EXPECT_EQ(text(f, "hecheng", 1), "100.0");
    EXPECT_NEAR(*f.jisuanwucha(), 5.783138, 5e-7);
    EXPECT_EQ(text(f, "wuchazhi"), "5.78");
    // No proportions at all: every blend 0.
    for (int i = 1; i <= 7; ++i)
        set(f, "Text20", i, i % 2 ? "" : "停用");
    // Odd bins are empty and even bins stopped, so the total is 0 and each blend shows "0.0"
    // instead of failing, while the score still comes out as a number.
    calculate(f);
    EXPECT_EQ(text(f, "hecheng", 20), "0");
    EXPECT_EQ(text(f, "hecheng", 5), "0.0");
    EXPECT_NEAR(*f.jisuanwucha(), 115.6167, 5e-5);
    EXPECT_EQ(text(f, "wuchazhi"), "115.62");
}

TEST(Calculation, UncomputableScoreEmptiesItsLabelAndTheRestFinishes)
{
    ProgramFolder folder("calc_noscore");
    Form1 f;
    scoreExample(f);
    calculate(f);
    ASSERT_EQ(text(f, "wuchazhi"), "0.29");
    // Row 8 blends to (60×30 + 35×100 + 5×100) / 100 = 58, below its lower limit of 60.
    ASSERT_EQ(foreColor(f.control("hecheng", 8)), kRed); // row 8 lies below its lower limit

    // A negative factor large enough to make the sum negative; the recipe changes too.
    set(f, "Combo1", -1, "-1000");
    set(f, "Text8", 1, "90"); // row 8 now blends to 94, above its upper limit 80
    set(f, "Text6", 11, "100");
    set(f, "Text6", 12, "90");
    // Evaluated right after these edits, with no calculation in between, the score already has no
    // value.
    EXPECT_FALSE(f.jisuanwucha().has_value());
    int failure = 0;
    // The pointer form reports the failure number instead of only returning no value.
    f.jisuanwucha(&failure);
    EXPECT_EQ(failure, kErrInvalidCall);
    // The calculation still finishes every other step; only the score label is emptied.
    calculate(f);
    EXPECT_EQ(text(f, "wuchazhi"), "");
    EXPECT_EQ(text(f, "Label7"), "-1000");
    // Row 8 gives (60×90 + 35×100 + 5×100) / 100 = 94 and the ratio (94 − 70) / (80 − 70) = 2.40.
    EXPECT_EQ(text(f, "hecheng", 8), "94.0");
    EXPECT_EQ(text(f, "chazhi", 8), " 2.40");
    EXPECT_EQ(foreColor(f.control("hecheng", 8)), kRed);
    EXPECT_EQ(foreColor(f.control("Text6", 11)), kRed); // reversed limits of row 6
    EXPECT_EQ(backColor(f.control("Shape1", 6)), kSalmon);

    // An overflow inside the score alone: the same.
    set(f, "Combo1", -1, "3");
    set(f, "Text6", 11, "90");
    set(f, "Text6", 12, "100");
    set(f, "mubiao", 3, "1e300");
    // A target of 1e300 in row 3 overflows only the score; the factor copy and the colours still
    // update, and row 6, back in order, is magenta again.
    calculate(f);
    EXPECT_EQ(text(f, "wuchazhi"), "");
    EXPECT_EQ(text(f, "Label7"), "3");
    EXPECT_EQ(foreColor(f.control("Text6", 11)), kMagenta);

    // And back: a computable recipe shows its score again.
    set(f, "mubiao", 3, "100");
    set(f, "Text8", 1, "30");
    calculate(f);
    // Row 8 at 30 and target 100 restore the example, so the score returns to 0.29.
    EXPECT_EQ(text(f, "wuchazhi"), "0.29");
}

TEST(Calculation, OverflowStopsAtItsStepAndGoesToTheCaller)
{
    ProgramFolder folder("calc_overflow");
    Form1 f;
    scoreExample(f);
    calculate(f);
    // The blend of row 9 is kept, to show the failing step leaves it untouched.
    const QString blend9 = text(f, "hecheng", 9);
    set(f, "Text20", 2, "36");
    set(f, "Text9", 1, "1e308"); // 1e308 * 60 leaves the double range in the blend of row 9
    set(f, "Combo1", -1, "50");
    // The texts are copied here and Command1_Click is then called directly, so the failure can be
    // caught around the call alone.
    copyToViewLabels(f);
    try {
        f.Command1_Click();
        ADD_FAILURE() << "no failure";
    } catch (const Failure &e) {
        // Command1_Click does not handle the overflow; the Failure reaches the caller carrying
        // kErrOverflow.
        EXPECT_EQ(e.number(), kErrOverflow);
    }
    // The total 60 + 36 + 5 = 101 is written before the blend step fails.
    EXPECT_EQ(text(f, "hecheng", 20), "101"); // written before the failing step
    EXPECT_EQ(text(f, "hecheng", 9), blend9);  // not reached
    // The factor copy comes after the failing step, so Label7 keeps the 3 of the previous
    // calculation and not the new 50.
    EXPECT_EQ(text(f, "Label7"), "3");
}

// Every recipe of the program's starter database, shown through the navigator:
// the window shows what the calculation gives for the stored texts, read by
// their column names (bin columns are stored reversed).
TEST(Calculation, EveryStarterRecipe)
{
    ProgramFolder folder("calc_starter");
    {
        // The starter script is read whole in binary mode and run in one transaction on a new
        // database in the folder; db goes out of scope at the end of the block, before the form is
        // created.
        std::ifstream in(std::string(KX_SOURCE_DIR) + "/data/starter_recipes.sql", std::ios::binary);
        ASSERT_TRUE(in);
        std::ostringstream script;
        script << in.rdbuf();
        auto db = RecipeDatabase::create(folder.db());
        db->transaction([&] { db->exec(script.str()); });
    }
    // No dialog is expected while the window opens and moves through the records.
    ScriptedDialogs dialogs; // no box
    Form1 f;
    // endProgram is replaced by a lambda that does nothing.
    f.endProgram = [] {};
    showWindow(f);
    Recordset &rs = f.data1()->recordset();
    // At least three records must be present for the walk to mean anything.
    ASSERT_GE(rs.RecordCount(), 3);
    for (long pos = 0; pos < rs.RecordCount(); ++pos) {
        // Each record is made current, then its texts are copied and calculated.
        rs.moveTo(pos);
        calculate(f);
        SheetTexts s;
        for (int r = 1; r <= 15; ++r) {
            const std::string n = std::to_string(r);
            for (int j = 1; j <= 6; ++j)
                s.passing[r - 1][j - 1] = rs.Field(std::to_string(7 - j) + "号" + n);
            s.passing[r - 1][6] = rs.Field("矿粉" + n);
            s.lower[r - 1] = rs.Field("下限" + n);
            s.upper[r - 1] = rs.Field("上限" + n);
            s.target[r - 1] = rs.Field("目标" + n);
            // The target label equals the target, since calculate has just copied the boxes into
            // their labels.
            s.targetLabel[r - 1] = s.target[r - 1];
        }
        for (int i = 1; i <= 6; ++i)
            s.proportion[i - 1] = rs.Field(std::to_string(7 - i) + "号20");
        s.proportion[6] = rs.Field("矿粉20");
        for (int i = 1; i <= 7; ++i)
            s.price[i - 1] = rs.Field("价格" + std::to_string(i));
        s.asphaltRatio = rs.Field("油石比");
        s.aggregateLoss = rs.Field("矿料损耗");
        s.asphaltLoss = rs.Field("沥青损耗");
        s.asphaltPrice = rs.Field("沥青价格");
        s.factor = rs.Field("超限系数");
        s.remarks = rs.Field("说明");
        // calculateSheet works out the expected texts and colours from the stored texts alone,
        // without the window; every starter recipe must compute with no failure and a shown score.
        const SheetResults want = calculateSheet(s);
        SCOPED_TRACE("recipe " + rs.Field("配方编号"));
        ASSERT_EQ(want.failure, 0);
        ASSERT_FALSE(want.score->empty());
        EXPECT_EQ(text(f, "hecheng", 20).toStdString(), *want.total);
        EXPECT_EQ(text(f, "zongjiage").toStdString(), *want.cost);
        EXPECT_EQ(text(f, "wuchazhi").toStdString(), *want.score);
        EXPECT_EQ(text(f, "Label7").toStdString(), *want.factorCopy);
        EXPECT_EQ(text(f, "Label8").toStdString(), *want.remarksCopy);
        for (int r = 1; r <= 15; ++r) {
            EXPECT_EQ(text(f, "hecheng", r).toStdString(), *want.blend[r - 1]) << r;
            EXPECT_EQ(text(f, "chazhi", r).toStdString(), *want.ratio[r - 1]) << r;
            EXPECT_EQ(foreColor(f.control("hecheng", r)), want.blendColours[r - 1]->fore) << r;
            EXPECT_EQ(backColor(f.control("Shape1", r)), want.blendColours[r - 1]->back) << r;
            EXPECT_EQ(backColor(f.control("mubiao", r)), want.targetColours[r - 1]->boxBack) << r;
            EXPECT_EQ(foreColor(f.control("Lab_" + row(r), 12)), want.limitColours[r - 1]->labelFore) << r;
        }
    }
    f.hide();
}

// ---------------------------------------------------------------- conversions

TEST(Conversions, FinesRemovalThroughItsMenus)
{
    ProgramFolder folder("conv_fines");
    Form1 f;
    // Row 15 is 5 in bins 1# to 6# and 85 in the filler, the amounts the fines removal works from.
    const QStringList example = {"100", "100", "100", "100", "100", "90", "80", "65",
                                 "45",  "30",  "20",  "14",  "10",  "7",  "5"};
    const QStringList filler = {"100", "100", "100", "100", "100", "100", "100", "100",
                                "100", "100", "100", "100", "100", "98", "85"};
    auto setUp = [&] {
        clearSheet(f);
        for (int bin = 1; bin <= 6; ++bin)
            setColumn(f, bin, example);
        setColumn(f, 7, filler);
        // Bin 2# is marked stopped; the conversions still change it, as the second case shows, and
        // the tick stays.
        f.ctl<QCheckBox>("Check2", 2)->setChecked(true);
    };
    // Removing 30 % of the row-15 value 5 takes off 1.5 and rescales: (90 − 1.5) / (100 − 1.5) ×
    // 100 = 89.8 and (5 − 1.5) / 98.5 × 100 = 3.6.
    const QStringList removed30 = {"100", "100", "100", "100", "100", "89.8", "79.7", "64.5",
                                   "44.2", "28.9", "18.8", "12.7", "8.6", "5.6", "3.6"};
    // Removing all 5 gives (90 − 5) / 95 × 100 = 89.5, and row 15 becomes 0.
    const QStringList removed100 = {"100", "100", "100", "100", "100", "89.5", "78.9", "63.2",
                                    "42.1", "26.3", "15.8", "9.5", "5.3", "2.1", "0"};

    {
        SCOPED_TRACE("30 % of bin 1#, item 2 of chu1");
        setUp();
        ScriptedDialogs d;
        d.expectYesNo("确实要_将1#修改为除粉30%后通过量_吗?", true);
        // Item 2 of chu1 asks for 30 % of bin 1# only; the confirmation names the bin and the
        // percentage.
        f.menuItem("chu1", 2)->trigger();
        EXPECT_EQ(column(f, 1), removed30);
        for (int bin = 2; bin <= 6; ++bin)
            EXPECT_EQ(column(f, bin), example) << bin;
        EXPECT_EQ(column(f, 7), filler);
        EXPECT_TRUE(f.ctl<QCheckBox>("Check2", 2)->isChecked());
    }
    {
        SCOPED_TRACE("100 % of all, a bin passing 0.075 mm entirely stays");
        setUp();
        // Bin 4# passes 100 in row 15, so removing its fines changes nothing and its column stays
        // all 100.
        setColumn(f, 4, QStringList(15, "100"));
        set(f, "Text3", 5, ""); // an empty cell of a converted bin becomes 0
        ScriptedDialogs d;
        d.expectYesNo("确实要_将1#-6#修改为除粉100%后通过量_吗?", true);
        // Item 9 of chu0 converts bins 1# to 6# at 100 %, leaving the filler alone.
        f.menuItem("chu0", 9)->trigger();
        for (int bin : {1, 2, 3, 6})
            EXPECT_EQ(column(f, bin), removed100) << bin; // the stopped bin 2# is converted too
        EXPECT_EQ(column(f, 4), QStringList(15, "100"));
        EXPECT_EQ(text(f, "Text3", 5), "0");
        EXPECT_EQ(column(f, 7), filler);
    }
    {
        SCOPED_TRACE("answer No");
        setUp();
        ScriptedDialogs d;
        d.expectYesNo("确实要_将6#修改为除粉50%后通过量_吗?", false);
        // Item 4 of chu6 is the 50 % removal for bin 6#; answering No leaves the column as it was.
        f.menuItem("chu6", 4)->trigger();
        EXPECT_EQ(column(f, 6), example);
    }
    // The custom item: the input box, its error, and silent ends.
    const QString prompt = QStringLiteral("请输入除粉百分比(0-100，100表示完全除粉)%");
    const struct {
        std::optional<QString> answer;
        const char *confirm; // nullptr: no confirmation
        const char *error;   // the error box, or nullptr
    } custom[] = {
        {QStringLiteral("30%"), "确实要_将3#修改为除粉30%后通过量_吗?", nullptr},
        {QStringLiteral("12.5"), "确实要_将3#修改为除粉12.5%后通过量_吗?", nullptr},
        {QStringLiteral("-1"), nullptr, "输入除粉百分比错误！"},
        {QStringLiteral("101"), nullptr, "输入除粉百分比错误！"},
        {QStringLiteral("0"), nullptr, nullptr},
        {QStringLiteral(""), nullptr, nullptr},
        {QStringLiteral("abc"), nullptr, nullptr},
        {std::nullopt, nullptr, nullptr},
    };
    // Custom item 11 of chu3 asks for a percentage: a trailing % is accepted, -1 and 101 fall
    // outside 0..100 and raise the error box, while 0, empty, unreadable and cancel end with no
    // box at all.
    for (const auto &c : custom) {
        SCOPED_TRACE(c.answer ? c.answer->toStdString() : std::string("<cancel>"));
        setUp();
        ScriptedDialogs d;
        d.expectInput(prompt, c.answer);
        if (c.confirm)
            d.expectYesNo(c.confirm, true);
        if (c.error)
            d.expectMessage(c.error);
        f.menuItem("chu3", 11)->trigger();
        // Only 30% has a known result; 12.5 is only checked to have changed the column.
        if (c.confirm && c.answer == QStringLiteral("30%"))
            EXPECT_EQ(column(f, 3), removed30);
        else if (!c.confirm)
            EXPECT_EQ(column(f, 3), example);
        else
            EXPECT_NE(column(f, 3), example);
    }
}

TEST(Conversions, AValueThatCannotBeComputedLeavesItsCell)
{
    ProgramFolder folder("conv_overflow");
    Form1 f;
    clearSheet(f);
    QStringList bin = {"100", "100", "100", "100", "100", "90", "80", "-1e307", "45",
                       "30",  "20",  "14",  "10",  "7",   "5"};
    setColumn(f, 1, bin);
    // Bin 2# mixes a value near zero with 1e309, which is beyond the double range.
    setColumn(f, 2, {"100", "100", "1e-320", "0.5", "0.4", "0.3", "0.2", "0.1", "1e309",
                     "0", "0", "0", "0", "0", "0"});
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_将1#修改为除粉30%后通过量_吗?", true);
        f.menuItem("chu1", 2)->trigger();
    }
    // The cell that cannot be converted keeps its text, while the rest of the column is converted,
    // row 7 to (80 − 1.5) / 98.5 × 100 = 79.7.
    EXPECT_EQ(text(f, "Text8", 1), "-1e307");
    EXPECT_EQ(text(f, "Text7", 1), "79.7");
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_将1#-6#修改为除顶层废料后通过量_吗?", true);
        f.menuItem("chufeiliao1", 0)->trigger();
    }
    // After top-waste removal on every bin, no cell of bins 1# and 2# shows infinity or NaN.
    for (int b : {1, 2})
        for (const QString &cell : column(f, b))
            EXPECT_FALSE(cell.contains("inf", Qt::CaseInsensitive) || cell.contains("nan", Qt::CaseInsensitive))
                << cell.toStdString();
    EXPECT_EQ(text(f, "Text9", 2), "1e309"); // unreadable: unchanged
}

TEST(Conversions, TopWasteRemovalThroughItsMenu)
{
    ProgramFolder folder("conv_top");
    Form1 f;
    const QStringList example = {"100", "100", "100", "95", "80", "60", "50", "40",
                                 "30",  "20",  "15",  "10", "7",  "5",  "3"};
    // Row 4 at 95 is the first value below 100; the converted column matches dividing each value
    // by 95 and capping at 100: 80 / 95 × 100 = 84.2, 3 / 95 × 100 = 3.2, and rows 1 to 4 at 100.
    const QStringList converted = {"100", "100", "100", "100", "84.2", "63.2", "52.6", "42.1",
                                   "31.6", "21.1", "15.8", "10.5", "7.4", "5.3", "3.2"};
    clearSheet(f);
    setColumn(f, 3, example);
    setColumn(f, 6, example);
    setColumn(f, 1, QStringList(15, "100"));
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_将3#修改为除顶层废料后通过量_吗?", true);
        // In chufeiliao1, item 4 converts bin 3#, item 7 bin 6# and item 0 bins 1# to 6#.
        f.menuItem("chufeiliao1", 4)->trigger();
    }
    EXPECT_EQ(column(f, 3), converted);
    EXPECT_EQ(column(f, 6), example);
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_将6#修改为除顶层废料后通过量_吗?", false);
        f.menuItem("chufeiliao1", 7)->trigger();
    }
    EXPECT_EQ(column(f, 6), example);
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_将1#-6#修改为除顶层废料后通过量_吗?", true);
        f.menuItem("chufeiliao1", 0)->trigger();
    }
    EXPECT_EQ(column(f, 6), converted);
    EXPECT_EQ(column(f, 1), QStringList(15, "100")); // no row below 100
    EXPECT_EQ(column(f, 2), QStringList(15, ""));    // an empty bin stays empty
}

// ---------------------------------------------------------------- rescale

TEST(Rescale, ProportionsToOneHundred)
{
    ProgramFolder folder("rescale");
    Form1 f;
    const struct {
        QStringList before;
        int stopped; // 0: none
        QStringList after;
    } cases[] = {
        {{"30", "30", "30", "5", "停用", "", "3"}, 5, {"30", "31", "31", "5", "停用", "0", "3"}},
        {{"12.5", "37.5", "50", "", "", "", ""}, 0, {"12", "38", "50", "0", "0", "0", "0"}},
        {{"33.3", "33.3", "33.4", "", "", "", ""}, 0, {"34", "33", "33", "0", "0", "0", "0"}},
        {{"25", "25", "25", "25", "0", "0", "0"}, 0, {"25", "25", "25", "25", "0", "0", "0"}},
        // A stopped bin holding a number still counts in the total shown.
        {{"40", "20", "20", "", "", "", ""}, 1, {"40", "75", "25", "0", "0", "0", "0"}},
    };
    // The expected values match scaling each proportion by 100 over the total shown, halves going
    // to the even neighbour (12.5 → 12, 37.5 → 38); the first unstopped bin then takes the
    // difference that brings the unstopped bins to 100. So 33.3, 33.3 and 33.4 round to 33 each
    // and bin 1# becomes 34, and in the first case 100/98 gives 31 + 31 + 31 + 5 + 3 = 101, so bin
    // 1# drops to 30.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before.join(",").toStdString());
        clearSheet(f);
        for (int i = 1; i <= 7; ++i) {
            // Only the bin numbered in stopped gets its stop box ticked; 0 ticks none.
            f.ctl<QCheckBox>("Check2", i)->setChecked(i == c.stopped);
            set(f, "Text20", i, c.before[i - 1]);
        }
        // The rescale divides by the total shown in hecheng(20), so a calculation must come first.
        calculate(f); // the total shown
        ScriptedDialogs d;
        d.expectYesNo("确实要_将矿料配合比转换为100%_吗?", true);
        f.menuItem("kuangzhuanhuan1", 0)->trigger();
        // In the last case the stopped 40 makes the total 80 but is not rescaled: bins 2# and 3#
        // become 25 each, and bin 2# takes the missing 50 to reach 75.
        EXPECT_EQ(proportions(f), c.after);
    }
    // No, and an empty total: nothing changes.
    clearSheet(f);
    for (int i = 1; i <= 7; ++i)
        f.ctl<QCheckBox>("Check2", i)->setChecked(false);
    set(f, "Text20", 1, "30");
    set(f, "Text20", 2, "50");
    calculate(f);
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_将矿料配合比转换为100%_吗?", false);
        f.menuItem("kuangzhuanhuan1", 0)->trigger();
    }
    EXPECT_EQ(text(f, "Text20", 1), "30");
    // With the total label emptied, the rescale changes nothing even after Yes.
    f.ctl<QLabel>("hecheng", 20)->setText("");
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_将矿料配合比转换为100%_吗?", true);
        f.menuItem("kuangzhuanhuan1", 0)->trigger();
    }
    EXPECT_EQ(proportions(f), QStringList({"30", "50", "", "", "", "", ""}));
}

// ---------------------------------------------------------------- targets

TEST(Targets, CopyUseAndMean)
{
    ProgramFolder folder("targets");
    Form1 f;
    f.nengfoubianji(true); // the use commands are enabled in edit mode only
    {
        // Before any copy, the use command shows an error box and leaves the targets, so mubiao(3)
        // keeps its "100".
        ScriptedDialogs d; // nothing copied yet
        d.expectMessage("复制的“合成级配”数值为空！");
        f.menuItem("shiyong_fuzhi_mubiao")->trigger();
    }
    EXPECT_EQ(text(f, "mubiao", 3), "100");

    scoreExample(f);
    calculate(f);
    QStringList blend;
    for (int r = 1; r <= 15; ++r)
        blend << text(f, "hecheng", r);
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_复制当前“合成级配”数值_吗?", false);
        f.menuItem("fuzhi_mubiao")->trigger();
    }
    // The copy is held on the form in fuzhi_hecheng, and answering No leaves it empty.
    EXPECT_TRUE(f.fuzhi_hecheng[0].isEmpty());
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_复制当前“合成级配”数值_吗?", true);
        f.menuItem("fuzhi_mubiao")->trigger();
    }
    // Another recipe takes the copied blend as its targets, texts as shown.
    clearSheet(f);
    // The sheet is cleared and calculated again, so the copied blend has to come from the form's
    // store and not from the sheet.
    calculate(f);
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用复制的“合成级配”数值作为“目标级配”_吗?", false);
        f.menuItem("shiyong_fuzhi_mubiao")->trigger();
    }
    EXPECT_EQ(text(f, "mubiao", 9), "");
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用复制的“合成级配”数值作为“目标级配”_吗?", true);
        f.menuItem("shiyong_fuzhi_mubiao")->trigger();
    }
    for (int r = 1; r <= 15; ++r)
        EXPECT_EQ(text(f, "mubiao", r), blend[r - 1]) << r;
    // Row 9 of the score example blends to (60×4 + 35×90 + 5×100) / 100 = 38.9, taken over as the
    // text shown.
    EXPECT_EQ(text(f, "mubiao", 9), "38.9");

    // The mean of the limits.
    const struct {
        const char *lower, *upper, *mean;
    } means[] = {{"35", "60", "47.5"}, {"100", "100", "100.0"}, {"", "", "0.0"}, {"3.1", "4", "3.6"},
                 {"60", "40", "50.0"}, {"abc", "9", "4.5"}};
    for (int r = 1; r <= 6; ++r) {
        set(f, row(r), 11, means[r - 1].lower);
        set(f, row(r), 12, means[r - 1].upper);
    }
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用下限和上限平均值作为“目标级配”_吗?", false);
        f.menuItem("pingjun_mubiao")->trigger();
    }
    // Answering No keeps the targets copied earlier.
    EXPECT_EQ(text(f, "mubiao", 1), blend[0]);
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用下限和上限平均值作为“目标级配”_吗?", true);
        f.menuItem("pingjun_mubiao")->trigger();
    }
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(text(f, "mubiao", r), means[r - 1].mean) << r;
    // Row 15 has empty limits after clearSheet, so its mean is "0.0".
    EXPECT_EQ(text(f, "mubiao", 15), "0.0");
}

// ---------------------------------------------------------------- presets

TEST(Presets, ApplyingAPresetFile)
{
    ProgramFolder folder("presets");
    Form1 f;
    f.nengfoubianji(true);
    addPreset(f, 1, "使用AC-13设计级配");
    addPreset(f, 2, "使用AC-16设计级配");
    // Twelve lines in the system's code page: rows 13..15 keep their limits.
    std::vector<std::string> lines = {"100-100", "100-100", "100 - 100", "100-100", "100", "90-100",
                                      "68-85",   "38-68",   "24-50",     "",        "-5-10", "2.5-20"};
    std::filesystem::create_directories(folder.dir / "型号");
    ASSERT_TRUE(writeAnsiLines((folder.dir / "型号" / "AC-13.txt").string(), lines));
    auto setUp = [&] {
        clearSheet(f);
        for (int r = 1; r <= 15; ++r) {
            set(f, row(r), 11, "1");
            set(f, row(r), 12, "3");
            set(f, "mubiao", r, "7");
        }
    };
    // The expected limits show the parsing: "100 - 100" with spaces is read; a lone "100" gives
    // lower 100 and upper 0; an empty line gives 0 and 0; "-5-10" gives 0 and 5, the empty piece
    // before the first hyphen counting as 0.
    const QStringList lower = {"100", "100", "100", "100", "100", "90", "68", "38", "24", "0", "0", "2.5", "1", "1", "1"};
    const QStringList upper = {"100", "100", "100", "100", "0", "100", "85", "68", "50", "0", "5", "20", "3", "3", "3"};
    // Means of the new limits, such as (2.5 + 20) / 2 = 11.25 shown as "11.3"; rows 13 to 15 keep
    // limits 1 and 3 and so get 2.0.
    const QStringList means = {"100.0", "100.0", "100.0", "100.0", "50.0", "95.0", "76.5", "53.0",
                               "37.0",  "0.0",   "2.5",   "11.3",  "2.0",  "2.0",  "2.0"};
    auto limits = [&](int e) {
        QStringList out;
        for (int r = 1; r <= 15; ++r)
            out << text(f, row(r), e);
        return out;
    };
    auto targets = [&] {
        QStringList out;
        for (int r = 1; r <= 15; ++r)
            out << text(f, "mubiao", r);
        return out;
    };

    // Limits not recognised: the targets go to the means.
    setUp();
    // Label9 does not match the preset's name, so every target is replaced by the mean of its
    // limits.
    f.ctl<QLabel>("Label9")->setText("未知级配");
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用AC-13设计级配_吗?", true);
        f.menuItem("quzheng", 1)->trigger();
    }
    EXPECT_EQ(limits(11), lower);
    EXPECT_EQ(limits(12), upper);
    EXPECT_EQ(targets(), means);

    // Recognised as the same preset: the targets stay.
    setUp();
    // Label9 naming the same preset leaves the targets at 7.
    f.ctl<QLabel>("Label9")->setText("AC-13级配");
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用AC-13设计级配_吗?", true);
        f.menuItem("quzheng", 1)->trigger();
    }
    EXPECT_EQ(limits(11), lower);
    EXPECT_EQ(targets(), QStringList(15, "7"));

    // No: nothing at all.
    setUp();
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用AC-13设计级配_吗?", false);
        f.menuItem("quzheng", 1)->trigger();
    }
    EXPECT_EQ(limits(11), QStringList(15, "1"));

    // A missing file is reported; the limits and targets stay.
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用AC-16设计级配_吗?", true);
        d.expectMessage("AC-16设计级配文件不存在！");
        f.menuItem("quzheng", 2)->trigger();
    }
    EXPECT_EQ(limits(11), QStringList(15, "1"));
    EXPECT_EQ(targets(), QStringList(15, "7"));

    // Twenty lines: rows 1..15 only.
    std::vector<std::string> twenty(20, "10-20");
    // Of twenty lines only the first fifteen are used, and limits of 10 and 20 give the target
    // 15.0.
    ASSERT_TRUE(writeAnsiLines((folder.dir / "型号" / "AC-16.txt").string(), twenty));
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用AC-16设计级配_吗?", true);
        f.menuItem("quzheng", 2)->trigger();
    }
    EXPECT_EQ(limits(11), QStringList(15, "10"));
    EXPECT_EQ(targets(), QStringList(15, "15.0"));
}

TEST(Presets, AFileThatCannotBeReadIsReportedAndKeepsWhatWasWritten)
{
    ProgramFolder folder("presets_bad");
    Form1 f;
    f.nengfoubianji(true);
    clearSheet(f);
    for (int r = 1; r <= 15; ++r) {
        set(f, row(r), 11, "1");
        set(f, row(r), 12, "3");
        set(f, "mubiao", r, "7");
    }
    addPreset(f, 1, "使用AC-13设计级配");
    addPreset(f, 2, "使用AC-20设计级配");
    folder.preset("AC-13.txt", "100-100\r\n\xff\xff\r\n");       // not text of the code page
    folder.preset("AC-20.txt", "100-100\r\n90-100\r\n1e999-5\r\n4-8\r\n"); // a number beyond the range
    f.ctl<QLabel>("Label9")->setText("未知级配");
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用AC-13设计级配_吗?", true);
        // The unreadable file is reported with error 75 in a message naming the handler, and no
        // limit has been written.
        d.expectMessage("quzheng_Click错误,错误号:75");
        f.menuItem("quzheng", 1)->trigger();
    }
    EXPECT_EQ(text(f, "Text1", 11), "1");
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_使用AC-20设计级配_吗?", true);
        d.expectMessage("quzheng_Click错误,错误号:6");
        f.menuItem("quzheng", 2)->trigger();
    }
    EXPECT_EQ(text(f, "Text1", 11), "100");
    EXPECT_EQ(text(f, "Text2", 11), "90");
    EXPECT_EQ(text(f, "Text3", 11), "1");
    EXPECT_EQ(text(f, "Text4", 11), "1");
    EXPECT_EQ(text(f, "mubiao", 1), "7");
}

// ---------------------------------------------------------------- stop switches and selection

TEST(Switches, BinStopBoxWritesTheProportionInEditModeOnly)
{
    ProgramFolder folder("switch_bin");
    Form1 f;
    QTimer *timer1 = f.timer("Timer1");
    auto *stop3 = f.ctl<QCheckBox>("Check2", 3);
    set(f, "Text20", 3, "34");
    f.nengfoubianji(true);
    // The timer is stopped first, so its restart by the box handler can be seen.
    timer1->stop(); // as during a database operation
    // In edit mode ticking writes the stop text, and unticking writes "0" only while the text is
    // still exactly the stop text; " 停用" with a leading space and "25" are kept.
    stop3->setChecked(true);
    EXPECT_EQ(text(f, "Text20", 3), "停用");
    EXPECT_TRUE(timer1->isActive());
    stop3->setChecked(false);
    EXPECT_EQ(text(f, "Text20", 3), "0");
    for (const char *other : {" 停用", "25"}) {
        stop3->setChecked(true);
        set(f, "Text20", 3, other);
        stop3->setChecked(false);
        EXPECT_EQ(text(f, "Text20", 3), other);
    }
    // View mode: a record move sets the boxes, the proportions stay.
    f.nengfoubianji(false);
    set(f, "Text20", 3, "34");
    timer1->stop();
    // In view mode a stop box change leaves the proportion alone but still restarts the timer.
    stop3->setChecked(true);
    EXPECT_EQ(text(f, "Text20", 3), "34");
    EXPECT_TRUE(timer1->isActive());
    // Screen stop boxes only switch the timer around the analysis.
    timer1->stop();
    // The screen stop boxes in Check3 touch no proportion; they only restart the timer.
    f.ctl<QCheckBox>("Check3", 4)->setChecked(true);
    EXPECT_TRUE(timer1->isActive());
    timer1->stop();
}

TEST(Switches, SelectionEnablesTheProportionsAndTheLabelsSelectAll)
{
    ProgramFolder folder("switch_sel");
    folder.oneRecipe();
    Form1 f;
    f.nengfoubianji(true);
    showWindow(f);
    // Ticking the selection box of bin 2# disables only that bin's proportion.
    f.ctl<QCheckBox>("Check1", 2)->setChecked(true);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(f.control("Text20", i)->isEnabled(), i != 2) << i;
    // A left click on Label5(0) ticks every selection box and so disables every proportion.
    QTest::mouseClick(f.control("Label5", 0), Qt::LeftButton);
    for (int i = 1; i <= 7; ++i) {
        EXPECT_TRUE(f.ctl<QCheckBox>("Check1", i)->isChecked()) << i;
        EXPECT_FALSE(f.control("Text20", i)->isEnabled()) << i;
    }
    QTest::mouseClick(f.control("Label5", 0), Qt::RightButton); // not a click
    QTest::mouseClick(f.control("Label5", 1), Qt::LeftButton);  // "/" selects none
    for (int i = 1; i <= 7; ++i) {
        EXPECT_FALSE(f.ctl<QCheckBox>("Check1", i)->isChecked()) << i;
        EXPECT_TRUE(f.control("Text20", i)->isEnabled()) << i;
    }
    QTest::mouseClick(f.control("Label5", 0), Qt::LeftButton);
    // With everything ticked, a click on Label5(2) leaves box 5 unticked.
    QTest::mouseClick(f.control("Label5", 2), Qt::LeftButton);
    EXPECT_FALSE(f.ctl<QCheckBox>("Check1", 5)->isChecked());
    f.nengfoubianji(false);
    f.hide();
    f.timer("Timer1")->stop();
}

// ---------------------------------------------------------------- right-click menus and the bin clipboard

TEST(PopupMenus, RightButtonOpensTheMenuOfThePlace)
{
    ProgramFolder folder("popups");
    folder.oneRecipe();
    Form1 f;
    showWindow(f);
    // Returns the name of the menu the click opened, closing it, or empty when none opened.
    auto click = [&](const char *name, int index, Qt::MouseButton button = Qt::RightButton) {
        QWidget *w = f.control(name, index);
        EXPECT_NE(w, nullptr) << name << index;
        QTest::mouseClick(w, button);
        return openPopup(f);
    };
    const struct {
        const char *name;
        int index;
        const char *view, *edit;
    } places[] = {
        {"Lab_Text5", 3, "jisuan", "jisuan"},   {"Lab_Text15", 12, "jisuan", "jisuan"},
        {"Lab_Text20", 7, "jisuan", "jisuan"},  {"Lab_mubiao", 15, "jisuan", "jisuan"},
        {"Lab_cang", 6, "jisuan", "jisuan"},    {"Lab_jiage", 1, "jisuan", "jisuan"},
        {"Lab_shuoming", -1, "jisuan", "jisuan"}, {"chazhi", 4, "jisuan", "jisuan"},
        {"shaikong", 15, "jisuan", "jisuan"},   {"taile", 1, "jisuan", "jisuan"},
        {"Label1", 13, "jisuan", "jisuan"},     {"Label3", 6, "jisuan", "jisuan"},
        {"Label4", 1, "jisuan", "jisuan"},      {"Label7", -1, "jisuan", "jisuan"},
        {"hecheng", 7, "jisuan", "jisuan"},     {"hecheng", 20, "jisuan", "kuangzhuanhuan"},
        {"Label2", 46, "jisuan", "kuangzhuanhuan"}, {"Label2", 42, "jisuan", "jisuan"},
        {"Label2", 18, "jisuan", "jisuan"},     {"Label2", 28, "fuzhicang", "fuzhicang"},
        {"Label2", 40, "fuzhicang", "fuzhicang"},
    };
    // In both modes most places open the calculation menu; hecheng(20) and Label2(46) open the
    // rescale menu in edit mode only, and Label2(28) and Label2(40) open the bin menu.
    for (bool edit : {false, true}) {
        f.nengfoubianji(edit);
        for (const auto &p : places) {
            // Only the right button opens a menu; the left and middle buttons open none.
            EXPECT_EQ(click(p.name, p.index), edit ? p.edit : p.view) << p.name << "(" << p.index << ") edit " << edit;
            EXPECT_EQ(click(p.name, p.index, Qt::LeftButton), "") << p.name << "(" << p.index << ")";
            EXPECT_EQ(click(p.name, p.index, Qt::MiddleButton), "") << p.name << "(" << p.index << ")";
        }
    }
    // The bin menu names the bin last clicked.
    EXPECT_EQ(click("Label2", 36), "fuzhicang");
    EXPECT_EQ(f.menuItem("fuzhicang1", 0)->text(), "复制5#仓筛分数据(&S)");
    EXPECT_EQ(click("Check2", 2), "fuzhicang");
    EXPECT_EQ(f.menuItem("fuzhicang1", 0)->text(), "复制2#仓筛分数据(&S)");
    EXPECT_EQ(f.menuItem("fuzhicang1", 1)->text(), "2#仓使用“粘贴板”筛分数据(&T)");
    EXPECT_FALSE(f.ctl<QCheckBox>("Check2", 2)->isChecked()); // the right button does not tick it
    EXPECT_EQ(click("Label2", 40), "fuzhicang");
    EXPECT_EQ(f.menuItem("fuzhicang1", 0)->text(), "复制7#仓筛分数据(&S)");
    EXPECT_EQ(f.menuItem("fuzhicang1", 1)->text(), "7#仓使用“粘贴板”筛分数据(&T)");
    f.nengfoubianji(false);
    f.hide();
    f.timer("Timer1")->stop();
}

TEST(PopupMenus, BinCopyAndPaste)
{
    ProgramFolder folder("bin_clipboard");
    folder.oneRecipe();
    Form1 f;
    showWindow(f);
    clearSheet(f);
    // The column holds an empty cell, the stop text and "x", to show the texts are copied as they
    // stand.
    const QStringList bin3 = {"100", "99.5", "", "停用", "x", "90", "80", "65", "45", "30", "20", "14", "10", "7", "5"};
    setColumn(f, 3, bin3);
    setColumn(f, 7, QStringList(15, "100"));
    f.nengfoubianji(true);
    {
        // Pasting before any copy empties the bin.
        QTest::mouseClick(f.control("Check2", 7), Qt::RightButton);
        // The menu the right click opened is closed, and its items are then triggered directly.
        openPopup(f);
        ScriptedDialogs d;
        d.expectYesNo("确实要_在7#仓使用“粘贴板”筛分数据_吗?", true);
        f.menuItem("fuzhicang1", 1)->trigger();
        EXPECT_EQ(column(f, 7), QStringList(15, ""));
    }
    QTest::mouseClick(f.control("Label2", 32), Qt::RightButton);
    openPopup(f);
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_复制3#仓筛分数据_吗?", true);
        f.menuItem("fuzhicang1", 0)->trigger();
    }
    EXPECT_EQ(column(f, 3), bin3); // copying leaves the recipe alone
    QTest::mouseClick(f.control("Label2", 36), Qt::RightButton);
    openPopup(f);
    {
        ScriptedDialogs d;
        d.expectYesNo("确实要_在5#仓使用“粘贴板”筛分数据_吗?", false);
        f.menuItem("fuzhicang1", 1)->trigger();
        // Answering No leaves bin 5# empty.
        EXPECT_EQ(column(f, 5), QStringList(15, ""));
        d.expectYesNo("确实要_在5#仓使用“粘贴板”筛分数据_吗?", true);
        f.menuItem("fuzhicang1", 1)->trigger();
    }
    // Answering Yes pastes all 15 texts of bin 3# unchanged, "x" included.
    EXPECT_EQ(column(f, 5), bin3);
    f.nengfoubianji(false);
    EXPECT_FALSE(f.menuItem("fuzhicang1", 1)->isEnabled()); // view mode: copy only
    EXPECT_TRUE(f.menuItem("fuzhicang1", 0)->isEnabled());
    f.hide();
    f.timer("Timer1")->stop();
}
