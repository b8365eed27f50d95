// The window's record handlers driven with scripted answers against a real
// database file, which is checked afterwards: status timer, change watcher,
// record commands, delete all, save and cancel, start-up work, sort orders
// and queries.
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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <optional>

using namespace kx;
using namespace kx::test;

namespace {

QCheckBox *check(Form1 &f, const char *name, int i) { return f.ctl<QCheckBox>(QString::fromLatin1(name), i); }


// Rows of the database file, read by a connection of its own.
std::vector<std::vector<std::string>> query(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    std::vector<std::vector<std::string>> out;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            row.emplace_back(t ? t : "");
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

std::vector<std::string> column(const std::string &path, const std::string &sql)
{
    std::vector<std::string> out;
    for (auto &row : query(path, sql))
        out.push_back(row.at(0));
    return out;
}

// A lock on the database from another connection, as another program holds it.
struct Lock {
    sqlite3 *db = nullptr;
    Lock(const std::string &path, const char *begin)
    {
        sqlite3_open(path.c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, begin, nullptr, nullptr, nullptr), SQLITE_OK) << begin;
    }
    ~Lock()
    {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};
// The write lock.
struct WriteLock : Lock {
    explicit WriteLock(const std::string &path) : Lock(path, "BEGIN IMMEDIATE") {}
};
// A read in a transaction that the other program has not yet ended.
struct ReadLock : Lock {
    explicit ReadLock(const std::string &path) : Lock(path, "BEGIN; SELECT count(*) FROM 配方数据") {}
};

// A statement run by another program, in a connection of its own.
void otherProgram(const std::string &path, const std::string &sql)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(other);
}

struct Window {
    Form1 form;
    Window() { form.endProgram = [] {}; }
    ~Window() { form.hide(); }
};

// Shows the window, lets the navigator open and runs the first status tick.
void start(Form1 &f)
{
    f.show();
    QApplication::processEvents();
    QApplication::processEvents();
    f.Timer1_Timer();
}

// The detail panel as a finished hot-bin analysis leaves it.
void settleDetailPanel(Form1 &f)
{
    for (int i = 1; i <= 7; ++i) {
        if (i <= 6) {
            f.ctl<QLabel>("xiangxi_cang", i)->setText(text(f, "cang", i));
            f.ctl<QLabel>("xiangxi_shaikongfanwei", i)->setText(text(f, "shaikongfanwei", i));
        }
        f.ctl<QLabel>("xiangxi_Text20", i)->setText(text(f, "Text20", i));
        f.ctl<QLabel>("xiangxi_shaipeihebi", i)->setText(text(f, "Lab_shaipeihebi", i));
    }
}

RowSpec recipe(const std::string &number, const std::string &type, const std::string &y, const std::string &m,
               const std::string &d)
{
    return {{"配方编号", number}, {"沥青型号", type}, {"年", y}, {"月", m}, {"日", d}};
}

QStringList typeItems(const Form1 &f)
{
    QStringList out;
    for (int i = 2; QAction *a = f.menuItem("chakanmingcheng", i); ++i)
        out << a->text();
    return out;
}

int checkedSort(const Form1 &f)
{
    int found = -1;
    for (int i = 0; i <= 4; ++i)
        if (QAction *a = f.menuItem("paixu", i); a && a->isChecked()) {
            EXPECT_EQ(found, -1) << "two sort items checked";
            found = i;
        }
    return found;
}

// The recipe numbers of the record set, in its order.
QStringList numbersInSet(Form1 &f)
{
    QStringList out;
    Recordset &rs = f.data1()->recordset();
    for (long p = 0; p < rs.RecordCount(); ++p) {
        rs.moveTo(p);
        out << QString::fromStdString(rs.Field("配方编号"));
    }
    return out;
}

// Each test: a program folder of its own, scripted dialogs, and the main
// window on the folder's database.
class RecordsWindow : public ::testing::Test {
protected:
    // A fresh program folder named after `tag`.
    ProgramFolder &makeFolder(const std::string &tag) { return folder_.emplace(tag); }
    ProgramFolder &folder() { return *folder_; }
    // The window on the program folder, shown and through its first status tick.
    Form1 &startWindow()
    {
        start(window_.emplace().form);
        return window_->form;
    }
    // A program folder with a database of `rows`, and the window on it.
    Form1 &open(const std::string &tag, const std::vector<RowSpec> &rows)
    {
        makeDb(makeFolder(tag).db(), rows);
        return startWindow();
    }

    ScriptedDialogs dialogs;

private:
    std::optional<ProgramFolder> folder_;
    std::optional<Window> window_;
};

class StatusTimer : public RecordsWindow {};
class ChangeWatcher : public RecordsWindow {};
class Normalisation : public RecordsWindow {};
class SaveAndCancel : public RecordsWindow {};
class Delete : public RecordsWindow {};
class StartupWork : public RecordsWindow {};
class Queries : public RecordsWindow {};

} // namespace

// ---------------------------------------------------------------- status timer

TEST_F(StatusTimer, CounterIsCentredAndWrittenOnlyWhenItChanges)
{
    std::vector<RowSpec> rows;
    for (int i = 1; i <= 12; ++i)
        rows.push_back(recipe(std::to_string(i), "AC-13", "2026", "01", i < 10 ? "0" + std::to_string(i) : std::to_string(i)));
    Form1 &f = open("counter", rows);
    EXPECT_EQ(f.windowTitle(), "Gradalis5.60");
    EXPECT_EQ(f.data1()->Caption(), "   记录:  12/ 12"); // width 13: three blanks
    f.data1()->recordset().moveTo(5);
    f.Timer1_Timer();
    EXPECT_EQ(f.data1()->Caption(), "    记录:  6/ 12"); // width 12: four blanks
    // A query without a match: no current row, row 0 of 0.
    setBoxText(f.control("Text1_cha"), QStringLiteral("不存在"));
    f.Text1_cha_KeyPress(13);
    f.Timer1_Timer();
    EXPECT_EQ(f.data1()->Caption(), "    记录:  0/ 0");

    // A second tick with nothing changed touches no widget.
    int changes = 0;
    struct Counter : QObject {
        int &n;
        explicit Counter(int &c) : n(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::PaletteChange || e->type() == QEvent::EnabledChange ||
                e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
                ++n;
            return false;
        }
    } counter(changes);
    qApp->installEventFilter(&counter);
    const QString caption = f.data1()->Caption();
    f.Timer1_Timer();
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(f.data1()->Caption(), caption);
}

TEST_F(StatusTimer, GreysStoppedBinsAndScreensAndKeepsTheUndoNumbers)
{
    Form1 &f = open("grey", {recipe("1", "AC-13", "2026", "01", "01")});
    // Controls of bin 3 and of screen 2, greyed while stopped, and of bin 4 and screen 1, never stopped here.
    struct Tint {
        const char *name;
        int index;
        bool greyed; // by the stop of bin 3 or screen 2
        uint32_t running;
    };
    const Tint tints[] = {
        {"Text5", 3, true, 0xFF00FF},     {"Lab_Text5", 3, true, 0xFF0000},       {"Label2", 32, true, 0x000000},
        {"Lab_Text20", 3, true, 0x808000}, {"Check2", 3, true, 0x0000FF},          {"Label2", 13, true, 0x000000},
        {"Lab_shaipeihebi", 2, true, 0x0000C0}, {"Text5", 4, false, 0xFF00FF},  {"Lab_Text5", 4, false, 0xFF0000},
        {"Check2", 4, false, 0x0000FF},   {"Lab_shaipeihebi", 1, false, 0x0000C0},
    };
    const auto expectColours = [&](bool stopped) {
        for (const Tint &t : tints)
            EXPECT_EQ(foreColor(f.control(t.name, t.index)), stopped && t.greyed ? 0x808080u : t.running)
                << t.name << t.index << (stopped ? " stopped" : " running");
    };
    check(f, "Check2", 3)->setChecked(true);
    check(f, "Check3", 2)->setChecked(true);
    check(f, "Check1", 5)->setChecked(true);
    f.Timer1_Timer();
    expectColours(true);
    EXPECT_FALSE(f.control("Text20", 3)->isEnabled()); // stopped
    EXPECT_FALSE(f.control("Text20", 5)->isEnabled()); // computed automatically
    EXPECT_TRUE(f.control("Text20", 4)->isEnabled());
    // Unticked again, the bin and the screen take their own colours back; ticked, grey again.
    check(f, "Check2", 3)->setChecked(false);
    check(f, "Check3", 2)->setChecked(false);
    f.Timer1_Timer();
    expectColours(false);
    EXPECT_TRUE(f.control("Text20", 3)->isEnabled());
    check(f, "Check2", 3)->setChecked(true);
    check(f, "Check3", 2)->setChecked(true);
    f.Timer1_Timer();
    expectColours(true);
    // View mode: the undo numbers go back to 0; edit mode shows them and hides a stopped bin's Check1.
    f.caozuo_weizhi = 3;
    f.caozuo_zuida = 4;
    f.Timer1_Timer();
    EXPECT_EQ(f.caozuo_weizhi, 0);
    EXPECT_EQ(f.caozuo_zuida, 0);
    f.nengfoubianji(true);
    f.caozuo_weizhi = 3;
    f.caozuo_zuida = 4;
    f.Timer1_Timer(); // the sheet differs from snapshot 3 (never recorded): it becomes step 4 of 4
    EXPECT_EQ(text(f, "Label6"), "操作: 3/3");
    EXPECT_TRUE(f.control("Check1", 3)->isHidden());
    EXPECT_FALSE(f.control("Check1", 4)->isHidden());
    check(f, "Check1", 5)->setChecked(false);
    f.Timer1_Timer();
    EXPECT_TRUE(f.control("Text20", 5)->isEnabled());
    f.nengfoubianji(false);
}

// ---------------------------------------------------------------- change watcher

TEST_F(ChangeWatcher, RefreshesOnChangesButNotOnTheDateAlone)
{
    Form1 &f = open("watch", {{{"配方编号", "1"}, {"年", "2026"}, {"月", "01"}, {"日", "02"}, {"4号20", "12"}}});
    f.Timer4_Timer();
    f.Timer4_Timer();
    settleDetailPanel(f);
    f.Timer4_Timer();
    QLabel *type = f.ctl<QLabel>("Label9");
    EXPECT_EQ(type->text(), "未知级配"); // the refresh ran
    // The refresh marks Label9; a tick without a change leaves the mark.
    type->setText("x");
    f.Timer4_Timer();
    EXPECT_EQ(type->text(), "x");
    set(f, "nian", -1, "2027");
    f.Timer4_Timer();
    EXPECT_EQ(text(f, "Lab_nian"), "2027");
    EXPECT_EQ(type->text(), "x");
    set(f, "zhibiao", -1, "王");
    f.Timer4_Timer();
    EXPECT_EQ(text(f, "Lab_zhibiao"), "王");
    EXPECT_EQ(type->text(), "未知级配");
    // The detail panel no longer matching the sheet refreshes too.
    type->setText("x");
    f.ctl<QLabel>("xiangxi_cang", 2)->setText("stale");
    f.Timer4_Timer();
    EXPECT_EQ(type->text(), "未知级配");
    // A stopped bin: its proportion becomes 停用 and its Check1 is cleared.
    type->setText("x");
    check(f, "Check1", 3)->setChecked(true);
    check(f, "Check2", 3)->setChecked(true);
    f.Timer4_Timer();
    EXPECT_EQ(text(f, "Text20", 3), "停用");
    EXPECT_FALSE(check(f, "Check1", 3)->isChecked());
    EXPECT_EQ(type->text(), "未知级配");
}

// ---------------------------------------------------------------- normalisation

TEST_F(Normalisation, RunsInViewModeAndInEditModeOnlyWithThePermission)
{
    Form1 &f = open("norm", {recipe("1", " AC-13 ", "2026", " 5", "7")});
    f.nengfoubianji(true);
    set(f, "Text3", 2, "35.0");
    f.geshihuashuzi_Click();
    EXPECT_EQ(text(f, "Text3", 2), "35.0");
    EXPECT_EQ(text(f, "fuhefeimingcheng"), " AC-13 ");
    f.allowNormalisationOnce();
    f.geshihuashuzi_Click();
    EXPECT_FALSE(f.normalisationAllowed());
    EXPECT_EQ(text(f, "Text3", 2), "35");
    EXPECT_EQ(text(f, "fuhefeimingcheng"), "AC-13");
    EXPECT_EQ(text(f, "yue"), "05");
    EXPECT_EQ(text(f, "ri"), "07");
    EXPECT_EQ(text(f, "mubiao", 1), "0.0");
    f.nengfoubianji(false);
    set(f, "Text3", 2, "12.50");
    f.geshihuashuzi_Click();
    EXPECT_EQ(text(f, "Text3", 2), "12.5");
}

// ---------------------------------------------------------------- add, copy, save, cancel

TEST_F(SaveAndCancel, SavedNewRowHoldsTheNormalisedValuesAndIsShownAgain)
{
    Form1 &f = open("save", {recipe("2-07", "AC-13", "2020", "01", "01"), recipe("15", "AC-13", "2021", "01", "01")});
    EXPECT_EQ(f.bianhaomax, 207);
    dialogs.expectInput("\r\r请输入_配方编号:", QStringLiteral("2-07")); // a query in force
    f.chakanbianhao_Click();
    ASSERT_EQ(f.data1()->recordset().RecordCount(), 1);
    dialogs.expectYesNo("确实要_添加_吗?", true);
    check(f, "Check1", 2)->setChecked(true);
    const QDate before = QDate::currentDate();
    f.bianji_Click(0);
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(f.editMode());
    EXPECT_EQ(f.bianji_dongzuo, "添加");
    EXPECT_FALSE(check(f, "Check1", 2)->isChecked());
    EXPECT_EQ(text(f, "peifangbianhao"), "208");
    // Today's date, read once by the add: the day before or after it, which
    // differ only when it ran across midnight.
    const QString day = text(f, "ri");
    EXPECT_TRUE(QStringList({before.toString("yyyydd"), after.toString("yyyydd")}).contains(text(f, "nian") + day));
    set(f, "fuhefeimingcheng", -1, " SMA-13 ");
    set(f, "Text4", 1, " 12.50 ");
    set(f, "Text20", 3, "25.50");
    set(f, "jiage", 1, "0.4");
    set(f, "yue", -1, " 3");
    dialogs.expectYesNo("确实要_保存_吗?", true);
    f.baocun_Click();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(f.editMode());
    EXPECT_TRUE(f.timer("Timer1")->isActive());
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    const auto stored = query(folder().db(), "SELECT 沥青型号, \"6号4\", \"4号20\", 价格1, 月, 日 FROM 配方 WHERE 配方编号 = '208'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], (std::vector<std::string>{"SMA-13", "12.5", "25.5", "", "03", day.toStdString()}));
    // The whole table in date order, standing on the saved row; the type menu rebuilt.
    EXPECT_EQ(text(f, "peifangbianhao"), "208");
    EXPECT_EQ(f.data1()->RecordSource(), "select  * from 配方 order by 年 & 月 & 日 & 配方编号");
    EXPECT_EQ(f.data1()->recordset().RecordCount(), 3);
    EXPECT_EQ(checkedSort(f), 2);
    EXPECT_EQ(typeItems(f), QStringList({"AC-13", "SMA-13"}));
    EXPECT_EQ(f.bianhaomax, 208);
}

TEST_F(SaveAndCancel, SaveAnsweredNoKeepsEditModeWithTheNormalisedTexts)
{
    Form1 &f = open("saveno", {recipe("1", "AC-13", "2020", "01", "01")});
    dialogs.expectYesNo("确实要_修改_吗?", true).expectYesNo("确实要_保存_吗?", false);
    f.bianji_Click(3);
    set(f, "ri", -1, "9");
    f.baocun_Click();
    EXPECT_TRUE(f.editMode());
    EXPECT_EQ(text(f, "ri"), "09");
    EXPECT_EQ(column(folder().db(), "SELECT 日 FROM 配方"), std::vector<std::string>{"01"});
}

TEST_F(SaveAndCancel, FailedSaveKeepsEditModeAndEveryValue)
{
    Form1 &f = open("savefail", {recipe("1", "AC-13", "2020", "01", "01")});
    dialogs.expectYesNo("确实要_复制_吗?", true);
    f.bianji_Click(1);
    set(f, "Text1", 1, "42");
    {
        WriteLock lock(folder().db());
        dialogs.expectYesNo("确实要_保存_吗?", true).expectMessage("保存_出现错误!错误号:3218"); // busy: try again
        f.baocun_Click();
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_TRUE(f.editMode());
        EXPECT_EQ(text(f, "Text1", 1), "42");
        EXPECT_EQ(text(f, "peifangbianhao"), "2");
        EXPECT_TRUE(f.timer("Timer1")->isActive());
        EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"1"});
    // The lock gone, the same save goes through.
    dialogs.expectYesNo("确实要_保存_吗?", true);
    f.baocun_Click();
    EXPECT_FALSE(f.editMode());
    EXPECT_EQ(column(folder().db(), "SELECT \"6号1\" FROM 配方 WHERE 配方编号 = '2'"), std::vector<std::string>{"42"});
}

// Another program reads the file, in a transaction it has not ended, while a
// new recipe and then a changed one are saved: each save says so and keeps
// the edit. Once the reader is done nothing stays locked, and the next save
// stores the recipe, once.
TEST_F(SaveAndCancel, SaveThatMeetsAnotherProgramsReadIsToldAndTheNextSaveStoresItOnce)
{
    Form1 &f = open("savereader", {recipe("1", "AC-13", "2020", "01", "01")});
    const struct {
        int command;
        const char *question;
        const char *remark;
    } edits[] = {{0, "确实要_添加_吗?", "新"}, {3, "确实要_修改_吗?", "改"}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.question);
        dialogs.expectYesNo(e.question, true);
        f.bianji_Click(e.command);
        set(f, "shuoming", -1, e.remark);
        {
            ReadLock reader(folder().db());
            dialogs.expectYesNo("确实要_保存_吗?", true).expectMessage("保存_出现错误!错误号:3218");
            f.baocun_Click();
            EXPECT_TRUE(dialogs.allAnswered());
            EXPECT_TRUE(f.editMode());
            EXPECT_EQ(text(f, "shuoming"), e.remark);
        }
        dialogs.expectYesNo("确实要_保存_吗?", true);
        f.baocun_Click();
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_FALSE(f.editMode());
        WriteLock another(folder().db()); // the file is free for other programs
    }
    EXPECT_EQ(query(folder().db(), "SELECT 配方编号, 说明 FROM 配方 ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", ""}, {"2", "改"}}));
}

// Two copies of the program on one file: a recipe that the other copy saved
// since this window last numbered its recipes is counted by add and copy.
TEST_F(SaveAndCancel, AddAndCopyNumberPastWhatAnotherCopySaved)
{
    Form1 &f = open("numbering", {recipe("1", "AC-13", "2020", "01", "01"), recipe("3", "AC-13", "2020", "01", "02")});
    const auto otherCopyAdds = [&](const std::string &number) {
        auto db = RecipeDatabase::open(folder().db());
        Recordset rs(*db);
        rs.open("配方");
        rs.AddNew();
        std::vector<std::string> bound(kBoundColumnCount);
        bound[boundIndexOf("peifangbianhao")] = number;
        rs.UpdateRecord(bound);
    };
    otherCopyAdds("A-7");
    dialogs.expectYesNo("确实要_添加_吗?", true).expectYesNo("确实要_取消_吗?", true);
    f.bianji_Click(0);
    EXPECT_EQ(text(f, "peifangbianhao"), "8");
    f.quxiao_Click();
    otherCopyAdds("12");
    dialogs.expectYesNo("确实要_复制_吗?", true);
    f.bianji_Click(1);
    EXPECT_EQ(text(f, "peifangbianhao"), "13");
}

// The number is read from the file as add or copy runs. Another program
// saved recipe 50 and holds the file: the command ends before the new row
// starts, with no number from an older figure; once the file is free it
// numbers past 50. Delete all leaves the last numbering walk's figure, which
// still counts when the recipes left hold smaller numbers.
TEST_F(SaveAndCancel, AddAndCopyNeverNumberFromAnOlderFigure)
{
    Form1 &f = open("heldnumber", {recipe("1", "AC-13", "2020", "01", "01"), recipe("2", "AC-13", "2020", "01", "02"),
                                   recipe("A", "AC-13", "2020", "01", "03")});
    otherProgram(folder().db(), "INSERT INTO 配方 (配方编号, 年, 月, 日) VALUES ('50', '2019', '01', '01')");
    const struct {
        int command;
        const char *question;
    } commands[] = {{0, "确实要_添加_吗?"}, {1, "确实要_复制_吗?"}};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.question);
        {
            Lock held(folder().db(), "BEGIN EXCLUSIVE");
            dialogs.expectYesNo(c.question, true);
            f.bianji_Click(c.command);
        }
        EXPECT_FALSE(f.editMode());
        EXPECT_EQ(f.data1()->recordset().editMode(), Recordset::EditMode::None);
        EXPECT_EQ(text(f, "peifangbianhao"), "A");
        dialogs.expectYesNo(c.question, true).expectYesNo("确实要_取消_吗?", true);
        f.bianji_Click(c.command);
        EXPECT_EQ(text(f, "peifangbianhao"), "51");
        f.quxiao_Click();
    }
    EXPECT_TRUE(dialogs.allAnswered());
    // Delete all down to recipe A; the walk at the start counted 1 and 2.
    otherProgram(folder().db(), "DELETE FROM 配方 WHERE 配方编号 = '50'");
    dialogs.expectYesNo("确实要_删除全部记录_吗?", true).expectMessage("不能删除最后一个记录!");
    f.bianji_Click(6);
    f.timer("Timer3")->start(3600 * 1000); // the test drives the ticks
    for (int i = 0; i < 3; ++i)
        f.Timer3_Timer();
    ASSERT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方"), std::vector<std::string>{"A"});
    dialogs.expectYesNo("确实要_添加_吗?", true);
    f.bianji_Click(0);
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(text(f, "peifangbianhao"), "3");
}

// A second copy of the program saves the recipe this window has open for
// change: the save asks before it writes over that, and keeps the edit when
// told to keep what is saved.
TEST_F(SaveAndCancel, SaveOfARecipeAnotherCopySavedMeanwhileAsksBeforeReplacingIt)
{
    RowSpec three = recipe("3", " AC-13", "2020", "01", "01");
    three["价格1"] = "92";
    Form1 &f = open("twocopies", {three});
    const auto prices = [&] { return query(folder().db(), "SELECT 价格1, 价格2 FROM 配方").at(0); };
    // The other copy, through the same store: it changes 1#'s price to 93.
    const auto otherCopySaves = [&](const std::string &price) {
        auto db = RecipeDatabase::open(folder().db());
        Recordset rs(*db);
        rs.open("配方");
        rs.Edit();
        std::vector<std::string> bound(rs.current().begin(), rs.current().begin() + kBoundColumnCount);
        bound[boundIndexOf("jiage", 1)] = price;
        rs.UpdateRecord(bound);
    };
    const QString question = QStringLiteral("配方 3 (AC-13) 在您修改期间已被另一个程序改过并保存.\n\n"
                                            "是: 用您的修改替换已保存的配方\n"
                                            "否: 保留已保存的配方,您的修改仍在屏幕上,可以继续修改或取消");
    dialogs.expectYesNo("确实要_修改_吗?", true);
    f.bianji_Click(3);
    set(f, "jiage", 2, "96");
    otherCopySaves("93");
    // Kept: nothing written, still editing, the typed price on screen.
    dialogs.expectYesNo("确实要_保存_吗?", true).expectYesNo(question, false);
    f.baocun_Click();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_TRUE(f.editMode());
    EXPECT_EQ(text(f, "jiage", 2), "96");
    EXPECT_TRUE(f.timer("Timer1")->isActive());
    EXPECT_EQ(prices(), (std::vector<std::string>{"93", ""}));
    // Asked again, and replaced: the window's sheet is what the file holds.
    dialogs.expectYesNo("确实要_保存_吗?", true).expectYesNo(question, true);
    f.baocun_Click();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(f.editMode());
    EXPECT_EQ(prices(), (std::vector<std::string>{"92", "96"}));
    // Cancel after a kept save shows what the other copy saved.
    dialogs.expectYesNo("确实要_修改_吗?", true);
    f.bianji_Click(3);
    set(f, "jiage", 2, "97");
    otherCopySaves("94");
    dialogs.expectYesNo("确实要_保存_吗?", true).expectYesNo(question, false).expectYesNo("确实要_取消_吗?", true);
    f.baocun_Click();
    f.quxiao_Click();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(f.editMode());
    EXPECT_EQ(text(f, "jiage", 1), "94");
    EXPECT_EQ(text(f, "jiage", 2), "96");
}

// Another program changes the number or type of the recipe this window has
// open for change: the question names the recipe as the window read it and
// as the file holds it now, and Yes stores the window's recipe over it.
TEST_F(SaveAndCancel, TheChangedElsewhereQuestionNamesTheRecipeAsStoredNow)
{
    const struct {
        const char *set;
        const char *named; // the question's first line after the recipe as read
    } cases[] = {
        {"配方编号 = '99', 沥青型号 = 'AC-99'", "配方 3 (AC-13) 在您修改期间已被另一个程序改过并保存,现为 配方 99 (AC-99)."},
        {"沥青型号 = ' '", "配方 3 (AC-13) 在您修改期间已被另一个程序改过并保存,现为 配方 3."},
        {"沥青型号 = ' AC-13 ', 价格1 = '93'", "配方 3 (AC-13) 在您修改期间已被另一个程序改过并保存."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        Form1 &f = open("storednow", {recipe("3", "AC-13", "2020", "01", "01")});
        dialogs.expectYesNo("确实要_修改_吗?", true);
        f.bianji_Click(3);
        set(f, "jiage", 2, "96");
        otherProgram(folder().db(), std::string("UPDATE 配方 SET ") + c.set);
        dialogs.expectYesNo("确实要_保存_吗?", true)
            .expectYesNo(QString::fromUtf8(c.named) +
                             QStringLiteral("\n\n是: 用您的修改替换已保存的配方\n"
                                            "否: 保留已保存的配方,您的修改仍在屏幕上,可以继续修改或取消"),
                         true);
        f.baocun_Click();
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_FALSE(f.editMode());
        EXPECT_EQ(query(folder().db(), "SELECT 配方编号, 沥青型号, 价格2 FROM 配方"),
                  (std::vector<std::vector<std::string>>{{"3", "AC-13", "96"}}));
    }
}

// Cancel of a change whose recipe the file cannot give back: another program
// deleted it meanwhile (its save was told so), or holds the file so that it
// cannot be read. Cancel says so, and the edit ends all the same: the window
// shows a recipe as stored, never the dropped texts, and a later change and
// save store the recipe shown.
TEST_F(SaveAndCancel, CancelOfAChangeTheFileCannotGiveBackEndsTheEdit)
{
    const struct {
        const char *name;
        bool deleted; // else locked
        const char *shown;
        const char *caption;
    } cases[] = {{"deleted", true, "3", "    记录:  2/ 2"}, {"locked", false, "2", "    记录:  2/ 3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form1 &f = open(c.name, {recipe("1", "AC-13", "2020", "01", "01"), recipe("2", "AC-16", "2021", "01", "01"),
                                    recipe("3", "AC-20", "2022", "01", "01")});
        f.data1()->recordset().moveTo(1);
        dialogs.expectYesNo("确实要_修改_吗?", true);
        f.bianji_Click(3);
        set(f, "shuoming", -1, "dropped");
        {
            std::optional<Lock> lock;
            if (c.deleted) {
                otherProgram(folder().db(), "DELETE FROM 配方 WHERE 配方编号 = '2'");
                dialogs.expectYesNo("确实要_保存_吗?", true).expectMessage("保存_出现错误!错误号:3021");
                f.baocun_Click();
                EXPECT_TRUE(f.editMode());
            } else {
                lock.emplace(folder().db(), "BEGIN EXCLUSIVE");
            }
            dialogs.expectYesNo("确实要_取消_吗?", true).expectMessage("取消_出现错误!请检查...");
            f.quxiao_Click();
        }
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_FALSE(f.editMode());
        EXPECT_EQ(f.data1()->recordset().editMode(), Recordset::EditMode::None);
        EXPECT_EQ(text(f, "peifangbianhao"), c.shown);
        EXPECT_EQ(text(f, "shuoming"), "");
        f.Timer1_Timer();
        EXPECT_EQ(f.data1()->Caption(), c.caption);
        dialogs.expectYesNo("确实要_修改_吗?", true).expectYesNo("确实要_保存_吗?", true);
        f.bianji_Click(3);
        set(f, "shuoming", -1, "saved");
        f.baocun_Click();
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(query(folder().db(), "SELECT 配方编号 FROM 配方 WHERE 说明 = 'saved'"),
                  (std::vector<std::vector<std::string>>{{c.shown}}));
        EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方 WHERE 说明 = 'dropped'"), std::vector<std::string>{"0"});
    }
}

// Modify of the recipe shown, which another program deleted since the window
// read it: the command ends there, so nothing can be typed into a recipe whose
// save can only fail. A file held just then does not stop it.
TEST_F(SaveAndCancel, ModifyOfARecipeAnotherProgramDeletedDoesNotStart)
{
    const struct {
        const char *name;
        bool deleted; // else held
        bool edits;
    } cases[] = {{"deleted", true, false}, {"held", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form1 &f = open(c.name, {recipe("1", "AC-13", "2020", "01", "01"), recipe("2", "AC-16", "2021", "01", "01"),
                                    recipe("3", "AC-20", "2022", "01", "01")});
        f.data1()->recordset().moveTo(1);
        {
            std::optional<Lock> lock;
            if (c.deleted)
                otherProgram(folder().db(), "DELETE FROM 配方 WHERE 配方编号 = '2'");
            else
                lock.emplace(folder().db(), "BEGIN EXCLUSIVE");
            dialogs.expectYesNo("确实要_修改_吗?", true);
            f.bianji_Click(3);
        }
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(f.editMode(), c.edits);
        EXPECT_EQ(f.data1()->recordset().editMode(), c.edits ? Recordset::EditMode::Edit : Recordset::EditMode::None);
        EXPECT_EQ(text(f, "peifangbianhao"), "2");
        if (c.edits) {
            dialogs.expectYesNo("确实要_保存_吗?", true);
            set(f, "shuoming", -1, "saved");
            f.baocun_Click();
            EXPECT_TRUE(dialogs.allAnswered());
            EXPECT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方 WHERE 说明 = 'saved'"),
                      std::vector<std::string>{"2"});
        } else {
            // The next recipe is modified as usual.
            f.data1()->recordset().moveToNearest(1, 1);
            dialogs.expectYesNo("确实要_修改_吗?", true);
            f.bianji_Click(3);
            EXPECT_TRUE(f.editMode());
            EXPECT_EQ(text(f, "peifangbianhao"), "3");
        }
    }
}

TEST_F(SaveAndCancel, CancelledAddLeavesNoRowAndShowsTheRowBefore)
{
    Form1 &f = open("cancel", {recipe("1", "AC-13", "2020", "01", "01"), recipe("2", "AC-16", "2021", "01", "01"),
                        recipe("3", "AC-20", "2022", "01", "01")});
    f.data1()->recordset().moveTo(1);
    ASSERT_EQ(text(f, "peifangbianhao"), "2");
    dialogs.expectYesNo("确实要_添加_吗?", true).expectYesNo("确实要_取消_吗?", false).expectYesNo("确实要_取消_吗?", true);
    f.bianji_Click(0);
    f.quxiao_Click();
    EXPECT_TRUE(f.editMode());
    f.quxiao_Click();
    EXPECT_FALSE(f.editMode());
    EXPECT_EQ(text(f, "peifangbianhao"), "2");
    EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"3"});
    // Cancel of a modify shows the stored values again, on the same row.
    dialogs.expectYesNo("确实要_修改_吗?", true).expectYesNo("确实要_取消_吗?", true);
    f.bianji_Click(3);
    set(f, "fuhefeimingcheng", -1, "changed");
    f.quxiao_Click();
    EXPECT_EQ(text(f, "fuhefeimingcheng"), "AC-16");
    EXPECT_EQ(column(folder().db(), "SELECT 沥青型号 FROM 配方 WHERE 配方编号 = '2'"), std::vector<std::string>{"AC-16"});
}

// Cancel of an add or a copy while another program holds the file, so that
// the set cannot be read again: the new row goes all the same, and the recipe
// shown before the command stands there again, as the window read it; a
// modify afterwards changes that recipe and adds none.
TEST_F(SaveAndCancel, CancelOfAnAddTheFileCannotReadAgainEndsTheAdd)
{
    const struct {
        const char *name;
        int index;
        const char *question;
    } cases[] = {{"add", 0, "确实要_添加_吗?"}, {"copy", 1, "确实要_复制_吗?"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form1 &f = open(c.name, {recipe("1", "AC-13", "2020", "01", "01"), recipe("2", "AC-16", "2021", "01", "01"),
                                    recipe("3", "AC-20", "2022", "01", "01")});
        f.data1()->recordset().moveTo(1);
        dialogs.expectYesNo(c.question, true);
        f.bianji_Click(c.index);
        set(f, "shuoming", -1, "dropped");
        {
            Lock lock(folder().db(), "BEGIN EXCLUSIVE");
            // The set is not read again, nor is the recipe before looked for in it.
            dialogs.expectYesNo("确实要_取消_吗?", true)
                .expectMessage("取消_出现错误!请检查...")
                .expectMessage("取消_出现错误!请检查...");
            f.quxiao_Click();
        }
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_FALSE(f.editMode());
        EXPECT_EQ(f.data1()->recordset().editMode(), Recordset::EditMode::None);
        EXPECT_EQ(text(f, "peifangbianhao"), "2");
        EXPECT_EQ(text(f, "fuhefeimingcheng"), "AC-16");
        EXPECT_EQ(text(f, "shuoming"), "");
        f.Timer1_Timer();
        EXPECT_EQ(f.data1()->Caption(), "    记录:  2/ 3");
        dialogs.expectYesNo("确实要_修改_吗?", true).expectYesNo("确实要_保存_吗?", true);
        f.bianji_Click(3);
        set(f, "shuoming", -1, "saved");
        f.baocun_Click();
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方 WHERE 说明 = 'saved'"), std::vector<std::string>{"2"});
        EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"3"});
    }
}

// ---------------------------------------------------------------- delete

TEST_F(Delete, RefusesTheLastRowAndKeepsThePosition)
{
    Form1 &f = open("delete", {recipe("1", "A", "2020", "01", "01"), recipe("2", "B", "2021", "01", "01"),
                        recipe("3", "C", "2022", "01", "01")});
    f.data1()->recordset().moveTo(0);
    dialogs.expectYesNo("确实要_删除_吗?", false).expectYesNo("确实要_删除_吗?", true);
    f.bianji_Click(5);
    EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"3"});
    f.bianji_Click(5);
    EXPECT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方 ORDER BY 配方编号"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(text(f, "peifangbianhao"), "2"); // the row that followed, at the same position
    EXPECT_TRUE(f.timer("Timer1")->isActive());
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(typeItems(f), QStringList({"B", "C"}));
    // A delete that fails part-way ends silently and leaves Timer1 on and the normal pointer.
    {
        WriteLock lock(folder().db());
        dialogs.expectYesNo("确实要_删除_吗?", true);
        f.bianji_Click(5);
    }
    EXPECT_TRUE(f.timer("Timer1")->isActive());
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"2"});
    // The last row of the set deleted: the new last row is shown.
    f.data1()->recordset().moveTo(1);
    dialogs.expectYesNo("确实要_删除_吗?", true).expectMessage("不能删除最后一个记录!").expectMessage("不能删除最后一个记录!");
    f.bianji_Click(5);
    EXPECT_EQ(text(f, "peifangbianhao"), "2");
    f.bianji_Click(5);
    f.bianji_Click(6);
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"1"});
}

TEST_F(Delete, DeleteAllGoesRowByRowKeepsTheLastAndStopsOnEsc)
{
    std::vector<RowSpec> rows;
    for (int i = 1; i <= 6; ++i)
        rows.push_back(recipe(std::to_string(i), "AC-13", "2020", "01", "0" + std::to_string(i)));
    Form1 &f = open("deleteall", rows);
    dialogs.expectYesNo("确实要_删除全部记录_吗?", true);
    f.bianji_Click(6);
    EXPECT_TRUE(f.timer("Timer3")->isActive());
    EXPECT_FALSE(f.centralWidget()->isEnabled());
    EXPECT_EQ(text(f, "Label1", 0), "严重警告!正在删除数据库全部记录!按 Esc 键停止");
    f.timer("Timer3")->stop(); // the test drives the ticks
    f.timer("Timer3")->start(3600 * 1000);
    f.Timer3_Timer();
    f.Timer3_Timer();
    EXPECT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方 ORDER BY 配方编号"), (std::vector<std::string>{"3", "4", "5", "6"}));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.timer("Timer3")->isActive());
    EXPECT_TRUE(f.centralWidget()->isEnabled());
    EXPECT_TRUE(f.menuBar()->isEnabled());
    EXPECT_TRUE(f.stopRequest().isEmpty()); // Esc went to delete-all, not to the optimisation
    EXPECT_EQ(text(f, "Label1", 0), "Gradalis");
    // A start that cannot read the file (another program took it while the
    // question stood open) ends without a message, the window taking input.
    {
        std::optional<Lock> lock;
        dialogs.expectYesNo("确实要_删除全部记录_吗?", true).meanwhile([&] {
            lock.emplace(folder().db(), "BEGIN EXCLUSIVE");
        });
        f.bianji_Click(6);
    }
    EXPECT_FALSE(f.timer("Timer3")->isActive());
    EXPECT_TRUE(f.centralWidget()->isEnabled());
    EXPECT_TRUE(f.menuBar()->isEnabled());
    // A tick that cannot delete stops delete-all as Esc does, without a message.
    dialogs.expectYesNo("确实要_删除全部记录_吗?", true);
    f.bianji_Click(6);
    f.timer("Timer3")->start(3600 * 1000);
    {
        WriteLock lock(folder().db());
        f.Timer3_Timer();
    }
    EXPECT_FALSE(f.timer("Timer3")->isActive());
    EXPECT_TRUE(f.centralWidget()->isEnabled());
    EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"4"});
    // Again, to the end: the last row of the order stays, with one message.
    dialogs.expectYesNo("确实要_删除全部记录_吗?", true).expectMessage("不能删除最后一个记录!");
    f.bianji_Click(6);
    f.timer("Timer3")->start(3600 * 1000);
    for (int i = 0; i < 4; ++i)
        f.Timer3_Timer();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(f.timer("Timer3")->isActive());
    EXPECT_TRUE(f.centralWidget()->isEnabled());
    EXPECT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方"), std::vector<std::string>{"6"});
}

// Another program deletes recipes of the window's set, before the command,
// while its question stands open, during its busy pause (as a second copy
// deleting at the same moment does) or right after its delete committed:
// delete counts only the recipes the file holds as it deletes, refuses to
// take the last of them, and shows one the file holds afterwards.
TEST_F(Delete, CountsAndShowsOnlyTheRecipesTheFileStillHolds)
{
    enum When { Before, Meanwhile, InThePause, AfterTheCommit };
    const struct {
        const char *name;
        long start;
        When when;
        const char *gone; // numbers another program deletes
        const char *shown;
        const char *caption;
        std::vector<std::string> left;
    } cases[] = {
        {"the next one gone", 1, Before, "'3'", "4", "    记录:  2/ 3", {"1", "4", "5"}},
        {"one before it gone", 4, Before, "'1'", "4", "    记录:  3/ 3", {"2", "3", "4"}},
        {"itself gone", 1, Before, "'2'", "3", "    记录:  2/ 4", {"1", "3", "4", "5"}},
        {"all others gone", 0, Before, "'2', '3', '4', '5'", "1", "    记录:  1/ 1", {"1"}},
        {"all but one gone, itself too", 4, Before, "'2', '3', '4', '5'", "1", "    记录:  1/ 1", {"1"}},
        {"all others gone meanwhile", 0, Meanwhile, "'2', '3', '4', '5'", "1", "    记录:  1/ 1", {"1"}},
        {"all others gone in the pause", 0, InThePause, "'2', '3', '4', '5'", "1", "    记录:  1/ 1", {"1"}},
        {"all but one gone in the pause, itself too", 4, InThePause, "'1', '2', '3', '5'", "4", "    记录:  1/ 1",
         {"4"}},
        {"the set shorter after the delete", 4, AfterTheCommit, "'1'", "4", "    记录:  3/ 3", {"2", "3", "4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RowSpec> rows;
        for (int i = 1; i <= 5; ++i)
            rows.push_back(recipe(std::to_string(i), "AC-13", "2020", "01", "0" + std::to_string(i)));
        Form1 &f = open(c.name, rows);
        f.data1()->recordset().moveTo(c.start);
        const auto gone = [&] {
            otherProgram(folder().db(), std::string("DELETE FROM 配方 WHERE 配方编号 IN (") + c.gone + ")");
        };
        const bool refused = c.left.size() == 1;
        if (c.when == Before)
            gone();
        else
            dialogs.expectYesNo("确实要_删除_吗?", true).meanwhile([&] {
                if (c.when == Meanwhile)
                    gone();
                else if (c.when == InThePause)
                    QTimer::singleShot(0, gone);
                else
                    f.data1()->database()->setOnCommitted(gone);
            });
        if (refused)
            dialogs.expectMessage("不能删除最后一个记录!");
        else if (c.when == Before)
            dialogs.expectYesNo("确实要_删除_吗?", true);
        f.bianji_Click(5);
        f.data1()->database()->setOnCommitted({});
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方 ORDER BY 配方编号"), c.left);
        EXPECT_EQ(text(f, "peifangbianhao"), c.shown);
        f.Timer1_Timer();
        EXPECT_EQ(f.data1()->Caption(), c.caption);
    }
}

// A stale 删除: another program changed the recipe the window shows, or put
// another on its key, since the window read it. The delete names it as read
// and as the file holds it now; 是 deletes that one, 否 deletes nothing and
// shows it as stored.
TEST_F(Delete, ARecipeChangedSinceTheWindowReadItGoesOnlyOnASecondYes)
{
    const QString answers = QStringLiteral("\n\n是: 删除现在保存的配方\n否: 不删除,显示现在保存的配方");
    const struct {
        const char *name;
        const char *meanwhile;
        const char *named;
        bool yes;
        std::vector<std::string> left;
        const char *shown;
    } cases[] = {
        {"replaced on its key, kept",
         "INSERT OR REPLACE INTO 配方 (id, 配方编号, 沥青型号, 年, 月, 日, 说明) "
         "VALUES (3, '88', 'AC-88', '2026', '01', '01', 'x')",
         "配方 3 (AC-13) 在本窗口读出之后已被另一个程序改过或替换,现为 配方 88 (AC-88).", false, {"1", "2", "88"}, "88"},
        {"replaced on its key, deleted",
         "INSERT OR REPLACE INTO 配方 (id, 配方编号, 沥青型号, 年, 月, 日, 说明) "
         "VALUES (3, '88', 'AC-88', '2026', '01', '01', 'x')",
         "配方 3 (AC-13) 在本窗口读出之后已被另一个程序改过或替换,现为 配方 88 (AC-88).", true, {"1", "2"}, "2"},
        {"saved by another copy, deleted", "UPDATE 配方 SET 价格1 = '93' WHERE id = 3",
         "配方 3 (AC-13) 在本窗口读出之后已被另一个程序改过或替换.", true, {"1", "2"}, "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form1 &f = open("stale", {recipe("1", "AC-13", "2020", "01", "01"), recipe("2", "AC-13", "2020", "01", "02"),
                                  recipe("3", "AC-13", "2020", "01", "03")});
        f.data1()->recordset().moveTo(2);
        ASSERT_EQ(text(f, "peifangbianhao"), "3");
        otherProgram(folder().db(), c.meanwhile);
        dialogs.expectYesNo("确实要_删除_吗?", true).expectYesNo(QString::fromUtf8(c.named) + answers, c.yes);
        f.bianji_Click(5);
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方 ORDER BY 配方编号"), c.left);
        EXPECT_EQ(text(f, "peifangbianhao"), c.shown);
        EXPECT_FALSE(f.editMode());
        EXPECT_TRUE(f.timer("Timer1")->isActive());
        EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    }
}

// Another program deletes every recipe of the window's query set, while
// the file keeps others: 删除 asks its question and, finding nothing to
// delete, ends without a message; a delete-all tick stops as Esc does.
TEST_F(Delete, WithEveryRecipeOfTheSetGoneTheDeleteEndsSilently)
{
    enum When { Before, Meanwhile, BetweenTicks };
    const struct {
        const char *name;
        int item;
        When when;
    } cases[] = {
        {"delete, gone before", 5, Before},
        {"delete, gone while the question stands open", 5, Meanwhile},
        {"delete all, gone between ticks", 6, BetweenTicks},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form1 &f = open(c.name, {recipe("1", "AC-13", "2020", "01", "01"), recipe("2", "AC-13", "2020", "01", "02"),
                                    recipe("10", "AC-13", "2020", "01", "03"), recipe("11", "AC-13", "2020", "01", "04")});
        dialogs.expectInput("\r\r请输入_配方编号:", QStringLiteral("1"));
        f.chakanbianhao_Click();
        ASSERT_EQ(numbersInSet(f), QStringList({"1", "10", "11"}));
        const auto gone = [&] { otherProgram(folder().db(), "DELETE FROM 配方 WHERE 配方编号 IN ('1', '10', '11')"); };
        if (c.when == Before)
            gone();
        dialogs.expectYesNo(c.item == 5 ? "确实要_删除_吗?" : "确实要_删除全部记录_吗?", true);
        if (c.when == Meanwhile)
            dialogs.meanwhile(gone);
        f.bianji_Click(c.item);
        if (c.when == BetweenTicks) {
            ASSERT_TRUE(f.timer("Timer3")->isActive());
            f.timer("Timer3")->start(3600 * 1000); // the test drives the ticks
            gone();
            f.Timer3_Timer();
        }
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_FALSE(f.timer("Timer3")->isActive());
        EXPECT_TRUE(f.timer("Timer1")->isActive());
        EXPECT_TRUE(f.centralWidget()->isEnabled());
        EXPECT_TRUE(f.menuBar()->isEnabled());
        EXPECT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方"), std::vector<std::string>{"2"});
        f.Timer1_Timer();
        EXPECT_EQ(f.data1()->Caption(), "    记录:  0/ 0");
    }
}

// The same for delete all, whose question may stand open and whose ticks
// run apart: it goes on to the last recipe of the set that the file holds,
// never takes that one, and leaves the window usable.
TEST_F(Delete, DeleteAllKeepsTheLastRecipeTheFileStillHolds)
{
    const struct {
        const char *name;
        int rows;
        const char *goneMeanwhile;  // numbers deleted while the question stands open
        const char *goneAfterStart; // before the first tick
        int ticks;                  // the last one shows the message
        std::vector<std::string> left;
    } cases[] = {
        {"the last one gone after the start", 5, nullptr, "'5'", 4, {"4"}},
        {"all but the first gone meanwhile", 3, "'2', '3'", nullptr, 1, {"1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RowSpec> rows;
        for (int i = 1; i <= c.rows; ++i)
            rows.push_back(recipe(std::to_string(i), "AC-13", "2020", "01", "0" + std::to_string(i)));
        Form1 &f = open(c.name, rows);
        const auto gone = [&](const char *numbers) {
            otherProgram(folder().db(), std::string("DELETE FROM 配方 WHERE 配方编号 IN (") + numbers + ")");
        };
        dialogs.expectYesNo("确实要_删除全部记录_吗?", true);
        if (c.goneMeanwhile)
            dialogs.meanwhile([&] { gone(c.goneMeanwhile); });
        f.bianji_Click(6);
        ASSERT_TRUE(f.timer("Timer3")->isActive());
        f.timer("Timer3")->start(3600 * 1000); // the test drives the ticks
        if (c.goneAfterStart)
            gone(c.goneAfterStart);
        dialogs.expectMessage("不能删除最后一个记录!");
        for (int i = 0; i < c.ticks; ++i) {
            ASSERT_TRUE(f.timer("Timer3")->isActive()) << "tick " << i;
            f.Timer3_Timer();
        }
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_FALSE(f.timer("Timer3")->isActive());
        EXPECT_TRUE(f.centralWidget()->isEnabled());
        EXPECT_TRUE(f.menuBar()->isEnabled());
        EXPECT_EQ(column(folder().db(), "SELECT 配方编号 FROM 配方"), c.left);
        EXPECT_EQ(text(f, "peifangbianhao"), QString::fromStdString(c.left.front()));
    }
}

// ---------------------------------------------------------------- start-up work

TEST_F(StartupWork, NewestRowNumberingTypeMenuAndPresets)
{
    ProgramFolder &folder = makeFolder("startwork");
    makeDb(folder.db(), {recipe("2-07", "AC-13", "2020", "01", "01"), recipe("15", " AC-13", "2026", "05", "01"),
                         recipe("A99", "AC -13", "2019", "01", "01"), recipe("3", "ac-13", "2025", "01", "01"),
                         recipe("4", "AC-5", "2024", "01", "01")});
    folder.preset("SMA-13.txt", "100-100\r\n100-100\r\n100-100\r\n100-100\r\n100-100\r\n100-100\r\n90-100\r\n");
    folder.preset("AC-13.txt", "100-100\r\n100 - 100\r\n\r\n68-85\r\n");
    Form1 &f = startWindow();
    EXPECT_TRUE(f.kaishi_biaozhi.isEmpty());
    EXPECT_EQ(text(f, "peifangbianhao"), "15"); // newest in date order
    EXPECT_EQ(f.bianhaomax, 207);
    EXPECT_EQ(typeItems(f), QStringList({"AC-13", "AC-5", "ac-13"}));
    EXPECT_EQ(checkedSort(f), 2);
    EXPECT_EQ(f.data1()->Caption(), "    记录:  5/ 5");
    ASSERT_EQ(f.xinghao_mingcheng, (std::vector<QString>{"AC-13", "SMA-13"}));
    EXPECT_EQ(f.xinghao_fanwei[0], "100-100_100-100_68-85_");
    EXPECT_EQ(f.menuItem("quzheng", 0)->text(), "使用AC-13设计级配");
    EXPECT_EQ(f.menuItem("quzheng", 1)->text(), "使用SMA-13设计级配");
    EXPECT_FALSE(f.menuItem("quzheng", 1)->isEnabled()); // view mode
    f.nengfoubianji(true);
    EXPECT_TRUE(f.menuItem("quzheng", 1)->isEnabled());
    f.nengfoubianji(false);
    // A second tick does no start-up work; the walk twice gives no duplicates.
    f.Timer1_Timer();
    f.xunzhaobianhaomax_and_chongzhichaxuncaidan();
    EXPECT_EQ(typeItems(f), QStringList({"AC-13", "AC-5", "ac-13"}));
    EXPECT_EQ(f.menuItem("quzheng", 2), nullptr);
    // The type caption of the refresh: the first preset found in the limits.
    for (int r = 1; r <= 15; ++r) {
        set(f, QStringLiteral("Text%1").arg(r), 11, "0");
        set(f, QStringLiteral("Text%1").arg(r), 12, "0");
    }
    for (int r = 1; r <= 6; ++r) {
        set(f, QStringLiteral("Text%1").arg(r), 11, "100");
        set(f, QStringLiteral("Text%1").arg(r), 12, "100.0");
    }
    set(f, "Text7", 11, "90");
    set(f, "Text7", 12, "100");
    f.Command2_Click();
    EXPECT_EQ(text(f, "Label9"), "SMA-13级配");
    set(f, "Text7", 11, "68");
    set(f, "Text7", 12, "85");
    f.Command2_Click();
    EXPECT_EQ(text(f, "Label9"), "AC-13级配");
}

// Another program writing the file as the window opens: the window says so,
// and the start-up work after the answer reads the file once more.
TEST_F(StartupWork, AFileHeldAtTheOpenIsReadAgainOnceTheMessageIsAnswered)
{
    for (const bool heldOn : {false, true}) {
        SCOPED_TRACE(heldOn ? "still held" : "given free");
        ProgramFolder &folder = makeFolder("heldatopen");
        makeDb(folder.db(), {recipe("7", "AC-13", "2020", "01", "01"), recipe("3", "AC-20", "2021", "01", "01")});
        std::optional<Lock> lock;
        lock.emplace(folder.db(), "BEGIN EXCLUSIVE");
        dialogs
            .expectMessage(QStringLiteral("打不开配方数据库“%1”,错误号:3218\n数据库正被另一个程序使用,请稍后再试")
                               .arg(QString::fromStdString(folder.db())))
            .meanwhile([&] {
                if (!heldOn)
                    lock.reset();
            });
        Form1 &f = startWindow(); // the first tick's start-up work: no message of its own
        EXPECT_TRUE(dialogs.allAnswered());
        if (heldOn) {
            EXPECT_FALSE(f.data1()->isOpen());
            EXPECT_EQ(text(f, "peifangbianhao"), " "); // the design text
            lock.reset();
            f.paixu_Click(2); // a sort order reads it
            EXPECT_EQ(text(f, "peifangbianhao"), "3");
            continue;
        }
        EXPECT_EQ(text(f, "peifangbianhao"), "3"); // newest in date order
        EXPECT_EQ(f.bianhaomax, 7);
        EXPECT_EQ(typeItems(f), QStringList({"AC-13", "AC-20"}));
        EXPECT_EQ(f.data1()->Caption(), "    记录:  2/ 2");
    }
}

TEST_F(StartupWork, NoPresetFolderKeepsTheOneDefaultItem)
{
    Form1 &f = open("nopresets", {});
    EXPECT_EQ(f.menuItem("quzheng", 0)->text(), "使用AC-5设计级配");
    EXPECT_EQ(f.menuItem("quzheng", 1), nullptr);
    EXPECT_TRUE(f.xinghao_mingcheng.empty());
    EXPECT_EQ(f.bianhaomax, 0);
    EXPECT_TRUE(typeItems(f).isEmpty());
    EXPECT_EQ(checkedSort(f), 2);
    f.Command2_Click();
    EXPECT_EQ(text(f, "Label9"), "未知级配");
    // Add on the empty table numbers the new row 1.
    dialogs.expectYesNo("确实要_添加_吗?", true).expectYesNo("确实要_取消_吗?", true);
    f.bianji_Click(0);
    EXPECT_EQ(text(f, "peifangbianhao"), "1");
    f.quxiao_Click();
    EXPECT_FALSE(f.editMode());
    EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"0"});
}

// ---------------------------------------------------------------- sort orders and queries

TEST_F(Queries, SortOrdersAreTextOrders)
{
    Form1 &f = open("sort", {recipe("9", "B", "2026", "03", "01"), recipe("10", "A", "2026", "03", "01"),
                        recipe("7", "C", "2026", " 3", "01"), recipe("8", "D", "2025", "12", "01")});
    EXPECT_EQ(numbersInSet(f), QStringList({"8", "7", "10", "9"})); // " 3" before "03"; "10" before "9"
    f.paixu_Click(0);
    EXPECT_EQ(checkedSort(f), 0);
    EXPECT_EQ(f.data1()->RecordSource(), "select  * from 配方 order by 沥青型号 & 年 & 月 & 日 & 配方编号");
    EXPECT_EQ(text(f, "peifangbianhao"), "8"); // the last row of the new order
    f.paixu_Click(1);
    EXPECT_EQ(numbersInSet(f), QStringList({"10", "7", "8", "9"}));
    f.paixu_Click(4);
    EXPECT_EQ(checkedSort(f), 4);
    EXPECT_EQ(f.data1()->RecordSource(), "select  * from 配方");
}

TEST_F(Queries, NumberListedAndCustomTypeQueries)
{
    Form1 &f = open("query", {recipe("13", "AC-1", "2020", "01", "01"), recipe("113", "AC-13", "2021", "01", "01"),
                        recipe("2013-5", " AC-16 ", "2022", "01", "01"), recipe("31", "SMA-13", "2023", "01", "01")});
    f.paixu_Click(1);
    dialogs.expectInput("\r\r请输入_配方编号:", QStringLiteral(" 13 "));
    f.chakanbianhao_Click();
    EXPECT_EQ(f.data1()->RecordSource(), "select  * from 配方 where instr(配方编号,查询值)>0 order by 年 & 月 & 日 & 配方编号");
    EXPECT_EQ(numbersInSet(f), QStringList({"13", "113", "2013-5"}));
    EXPECT_EQ(checkedSort(f), 2);
    EXPECT_EQ(column(folder().db(), "SELECT DISTINCT 查询值 FROM 配方"), std::vector<std::string>{"13"});
    EXPECT_TRUE(f.timer("Timer1")->isActive());
    // Cancel and blanks change nothing.
    dialogs.expectInput("\r\r请输入_配方编号:", std::nullopt).expectInput("\r\r请输入_配方编号:", QStringLiteral("   "));
    f.chakanbianhao_Click();
    f.chakanbianhao_Click();
    EXPECT_EQ(numbersInSet(f).size(), 3);
    EXPECT_TRUE(f.timer("Timer1")->isActive());
    // A listed type.
    ASSERT_EQ(typeItems(f), QStringList({"AC-1", "AC-13", "AC-16", "SMA-13"}));
    f.chakanmingcheng_Click(2);
    EXPECT_EQ(numbersInSet(f), QStringList({"13", "113", "2013-5"}));
    EXPECT_EQ(column(folder().db(), "SELECT 查询备份01 FROM 配方 ORDER BY 年"),
              (std::vector<std::string>{"AC-1", "AC-13", "AC-16", "SMA-13"}));
    // The custom type box: a text with its blanks as typed.
    f.chakanmingcheng_Click(0);
    EXPECT_EQ(dialogs.beeps(), 1);
    EXPECT_FALSE(f.control("Text1_cha")->isHidden());
    set(f, "Text1_cha", -1, " AC-16");
    QTest::keyClick(f.control("Text1_cha"), Qt::Key_Return);
    EXPECT_TRUE(f.control("Text1_cha")->isHidden());
    EXPECT_EQ(numbersInSet(f), QStringList({"2013-5"}));
    set(f, "Text1_cha", -1, "-13");
    f.Text1_cha_KeyPress(13);
    EXPECT_EQ(numbersInSet(f), QStringList({"113", "31"}));
    // The user's text is only ever a value.
    set(f, "Text1_cha", -1, "')>0 OR 1=1 --");
    f.Text1_cha_KeyPress(13);
    EXPECT_EQ(f.data1()->recordset().RecordCount(), 0);
    EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"4"});
}

// Another copy's query writes its own text into the query columns of every
// row; the set this window shows is read again with this window's text.
TEST_F(Queries, AnotherCopysQueryDoesNotChangeWhatACancelShows)
{
    Form1 &f = open("queryothercopy", {recipe("13", "AC-13", "2020", "01", "01"), recipe("113", "AC-16", "2021", "01", "01"),
                                       recipe("31", "SMA-13", "2022", "01", "01")});
    dialogs.expectInput("\r\r请输入_配方编号:", QStringLiteral("13"));
    f.chakanbianhao_Click();
    ASSERT_EQ(numbersInSet(f), QStringList({"13", "113"}));
    for (const char *sql : {"UPDATE 配方 SET 查询值 = '3', 查询备份01 = 沥青型号", // another copy's number query
                            "UPDATE 配方 SET 查询值 = 'SMA-13', 查询备份01 = 沥青型号"}) { // and its type query
        SCOPED_TRACE(sql);
        otherProgram(folder().db(), sql);
        for (const int command : {0, 1}) { // add, copy
            dialogs.expectYesNo(command ? "确实要_复制_吗?" : "确实要_添加_吗?", true).expectYesNo("确实要_取消_吗?", true);
            f.bianji_Click(command);
            f.quxiao_Click();
            EXPECT_FALSE(f.editMode());
            EXPECT_EQ(numbersInSet(f), QStringList({"13", "113"}));
        }
    }
    // A query of this window's own goes by its own new text.
    f.chakanmingcheng_Click(3); // AC-16
    EXPECT_EQ(numbersInSet(f), QStringList({"113"}));
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(Queries, OverlongOrUnwritableQueryTextIsRefusedAndFiltersNothing)
{
    Form1 &f = open("queryfail", {recipe("1", "AC-13", "2020", "01", "01"), recipe("2", "AC-16", "2021", "01", "01")});
    dialogs.expectInput("\r\r请输入_配方编号:", QStringLiteral("1"));
    f.chakanbianhao_Click();
    ASSERT_EQ(numbersInSet(f), QStringList({"1"}));
    dialogs.expectInput("\r\r请输入_配方编号:", QString(256, QLatin1Char('2'))).expectMessage("查询编号_出现错误!请检查...");
    f.chakanbianhao_Click();
    EXPECT_EQ(numbersInSet(f), QStringList({"1", "2"})); // the whole table, not the last query's result
    EXPECT_EQ(column(folder().db(), "SELECT DISTINCT 查询值 FROM 配方"), std::vector<std::string>{"1"});
    {
        WriteLock lock(folder().db());
        dialogs.expectMessage("查询型号_出现错误!请检查...");
        f.chakanmingcheng_Click(3);
        EXPECT_EQ(numbersInSet(f), QStringList({"1", "2"}));
    }
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_TRUE(f.timer("Timer1")->isActive());
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(column(folder().db(), "SELECT DISTINCT 查询值 FROM 配方"), std::vector<std::string>{"1"});
}

TEST_F(SaveAndCancel, CopyFromTheFileMenuCarriesEveryValueButNumberAndDate)
{
    Form1 &f = open("copy", {{{"配方编号", "41"}, {"沥青型号", "AC-20"}, {"年", "2020"}, {"月", "01"}, {"日", "01"},
                         {"4号20", "停用"}, {"仓位停用3", "1"}, {"超限系数", "50"}, {"目标7", "62.5"},
                         {"筛孔停用5", "1"}, {"说明", " 备注 "}}});
    dialogs.expectYesNo("确实要_复制_吗?", true).expectYesNo("确实要_保存_吗?", true);
    const QDate before = QDate::currentDate();
    f.qvt_fuzhi_Click();
    const QDate after = QDate::currentDate();
    // This year, read once by the copy: the year before or after it, which
    // differ only when it ran across New Year's midnight.
    const QString year = text(f, "nian");
    EXPECT_TRUE(QStringList({before.toString("yyyy"), after.toString("yyyy")}).contains(year));
    EXPECT_EQ(f.bianji_dongzuo, "复制");
    EXPECT_EQ(text(f, "peifangbianhao"), "42");
    EXPECT_TRUE(check(f, "Check2", 3)->isChecked());
    EXPECT_EQ(text(f, "Text20", 3), "停用");
    f.baocun_Click();
    const auto rows = query(folder().db(), "SELECT 配方编号, 沥青型号, \"4号20\", 仓位停用3, 超限系数, 目标7, 筛孔停用5, 说明, 年 "
                                         "FROM 配方 ORDER BY CAST(配方编号 AS INTEGER)");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"42", "AC-20", "停用", "1", "50", "62.5", "1", " 备注 ", year.toStdString()}));
    EXPECT_EQ(text(f, "peifangbianhao"), "42");
}

TEST_F(ChangeWatcher, ARefreshAskedForDuringARefreshRunsAfterItNotInsideIt)
{
    Form1 &f = open("nested", {recipe("1", "AC-13", "2026", "01", "01")});
    QLabel *type = f.ctl<QLabel>("Label9");
    type->setText("x");
    QString seenInside;
    int asked = 0;
    // Runs in the refresh's own pump of pending events.
    QTimer::singleShot(0, &f, [&] {
        ++asked;
        f.Command2_Click();
        seenInside = type->text();
    });
    f.Command2_Click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(seenInside, "x");          // the inner request did not run inside the pump
    EXPECT_EQ(type->text(), "未知级配"); // and the refresh that ran after it set the caption
}

TEST_F(Queries, WithoutADatabaseCommandsFailQuietlyOrSaySo)
{
    const ProgramFolder &folder = makeFolder("querynodb");
    const QString path = QString::fromStdString((folder.dir / "数据库" / "沥青配方表").string());
    dialogs.expectMessage(QStringLiteral("打不开配方数据库“%1”,错误号:53").arg(path));
    Form1 &f = startWindow();
    f.Timer4_Timer();
    dialogs.expectInput("\r\r请输入_配方编号:", QStringLiteral("1"))
        .expectMessage("paixu_Click_出现错误!错误号:53")
        .expectMessage("查询编号_出现错误!请检查...");
    f.chakanbianhao_Click();
    f.bianji_Click(5);
    f.bianji_Click(6);
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(f.editMode());
    EXPECT_TRUE(f.timer("Timer1")->isActive());
    f.Timer1_Timer();
    EXPECT_EQ(f.data1()->Caption(), QString(10, QLatin1Char(' '))); // no record set: only the centring blanks
}

TEST_F(SaveAndCancel, NoRecordCommandStartsInsideABusyPause)
{
    Form1 &f = open("nested", {recipe("1", "AC-13", "2020", "01", "01"), recipe("2", "AC-13", "2021", "01", "01")});
    // Queued into the delete's busy pause: a save, a cancel, an add, a query. None may run there.
    int ran = 0;
    QTimer::singleShot(0, &f, [&] {
        ++ran;
        f.baocun_Click();
        f.quxiao_Click();
        f.bianji_Click(0);
        f.chakanbianhao_Click();
    });
    dialogs.expectYesNo("确实要_删除_吗?", true);
    f.bianji_Click(5);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(dialogs.allAnswered()); // no box of the queued commands showed
    EXPECT_FALSE(f.editMode());
    EXPECT_EQ(column(folder().db(), "SELECT count(*) FROM 配方"), std::vector<std::string>{"1"});
}

TEST_F(Queries, TypeWithAnAmpersandShowsItAndQueriesByIt)
{
    Form1 &f = open("amp", {recipe("1", "A&B", "2020", "01", "01"), recipe("2", "AB", "2021", "01", "01")});
    ASSERT_EQ(typeItems(f), QStringList({"A&&B", "AB"})); // "&&" shows one "&"
    f.chakanmingcheng_Click(2);
    EXPECT_EQ(numbersInSet(f), QStringList({"1"}));
}

TEST_F(StartupWork, MessageShowsAPathHoldingPercentSignsAsItIs)
{
    const ProgramFolder &folder = makeFolder("pct%2%1");
    const QString path = QString::fromStdString((folder.dir / "数据库" / "沥青配方表").string());
    dialogs.expectMessage(QStringLiteral("打不开配方数据库“") + path + QStringLiteral("”,错误号:53"));
    startWindow();
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(Queries, TypeNamedLikeASeparatorIsAnItem)
{
    Form1 &f = open("dash", {recipe("1", "-", "2020", "01", "01"), recipe("2", "AC13", "2021", "01", "01")});
    ASSERT_EQ(typeItems(f), QStringList({"-", "AC13"}));
    EXPECT_FALSE(f.menuItem("chakanmingcheng", 2)->isSeparator());
    f.chakanmingcheng_Click(2);
    EXPECT_EQ(numbersInSet(f), QStringList({"1"}));
}

TEST_F(StartupWork, PresetListedWithAnUpperCaseExtensionIsTheFileApplied)
{
    ProgramFolder &folder = makeFolder("upper");
    folder.oneRecipe();
    folder.preset("AC-13.TXT", "100-100\r\n90-100\r\n");
    Form1 &f = startWindow();
    ASSERT_EQ(f.menuItem("quzheng", 0)->text(), "使用AC-13设计级配");
    dialogs.expectYesNo("确实要_使用AC-13设计级配_吗?", true);
    f.quzheng_Click(0);
    EXPECT_TRUE(dialogs.allAnswered()); // no "file missing" box
    EXPECT_EQ(text(f, "Text1", 11), "100");
    EXPECT_EQ(text(f, "Text2", 11), "90");
}
