/*
 * Drives Recordset over small recipe databases built fresh for each test, covering
 * text-concatenation ordering, substring filtering, cursor moves, deletes, edits and writes
 * blocked by another connection. Fixture creates the file with makeDb, opens it and opens a
 * Recordset on a source. walk reads one column from the first row to Eof. expectNoCurrentRow
 * checks that every row-bound operation fails with kErrNoCurrentRecord. The DataControl tests then
 * bind a set to FakeSheet and check that each move and button shows the row, including after
 * another sqlite3 connection has deleted rows underneath.
 */
#include "support/fixture_db.h"
#include "shell/data_control.h"
#include "store/recordset.h"

#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kx;
using namespace kx::test;

namespace {

// The expected orders treat each key as the listed columns joined as text. For example, recipe 9
// on 2026/05/01 gives "202605019" and recipe 10 gives "2026050110"; they differ first at "9"
// versus "1", so 10 sorts first.
const char *kDateOrder = "select  * from 配方 order by 年 & 月 & 日 & 配方编号";
const char *kNumberOrder = "select  * from 配方 order by 配方编号 & 年 & 月 & 日";
const char *kTypeOrder = "select  * from 配方 order by 沥青型号 & 年 & 月 & 日 & 配方编号";

// Sets only these five columns. makeDb leaves every other column empty, and type defaults to
// "AC-13".
RowSpec recipe(const std::string &no, const std::string &y, const std::string &m, const std::string &d,
               const std::string &type = "AC-13")
{
    return {{"配方编号", no}, {"年", y}, {"月", m}, {"日", d}, {"沥青型号", type}};
}

// Returns early on an empty set because MoveFirst throws there (see the filter test). It leaves
// the cursor at Eof.
std::vector<std::string> walk(Recordset &rs, const char *column = "配方编号")
{
    std::vector<std::string> out;
    if (rs.RecordCount() == 0)
        return out;
    rs.MoveFirst();
    while (!rs.Eof()) {
        out.push_back(rs.Field(column));
        rs.MoveNext();
    }
    return out;
}

// dir is initialised before path, which uses it, because members initialise in declaration order.
// rs is destroyed before db because members are destroyed in reverse order.
struct Fixture {
    std::filesystem::path dir = freshDir("nav");
    std::string path = (dir / "沥青配方表").string();
    std::unique_ptr<RecipeDatabase> db;
    std::unique_ptr<Recordset> rs;

    // The default source opens the whole table in stored order.
    explicit Fixture(const std::vector<RowSpec> &rows, const char *source = "配方")
    {
        makeDb(path, rows);
        db = RecipeDatabase::open(path);
        rs = std::make_unique<Recordset>(*db);
        rs->open(source);
    }
};

void expectNoCurrentRow(Recordset &rs)
{
    // Each operation runs in its own try block, so one that throws does not skip the rest.
    // UpdateRecord gets 216 texts, the bound-text count used throughout these tests.
    const std::function<void()> ops[] = {
        [&] { rs.AbsolutePosition(); }, [&] { rs.Field("年"); },    [&] { rs.Edit(); },
        [&] { rs.Delete(); },           [&] { rs.Move(1); },        [&] { rs.current(); },
        [&] { rs.UpdateRecord(std::vector<std::string>(216)); },
    };
    for (const auto &op : ops) {
        try {
            op();
            ADD_FAILURE() << "an operation without a current row succeeded";
        } catch (const Failure &f) {
            EXPECT_EQ(f.number(), kErrNoCurrentRecord);
        }
    }
}

} // namespace

// Month " 3" beats "03" because a space sorts before "0".
TEST(Navigator, OrdersByConcatenatedTextWithStableTies)
{
    // Same date for 9 and 10: as text "10" sorts before "9"; a legacy month " 3"
    // sorts before "03"; two identical keys keep the stored order.
    Fixture f({recipe("9", "2026", "05", "01"), recipe("10", "2026", "05", "01"), recipe("7", "2026", " 3", "09"),
               recipe("8", "2026", "03", "09"), recipe("10a", "2025", "12", "31", "AC-20"),
               recipe("11", "2026", "05", "01"), recipe("11", "2026", "05", "01", "SMA-13")});
    f.rs->open(kDateOrder);
    // 2025... comes first (10a), then 20260309 with 7 and 8, then 20260501 with "10" < "11" = "11"
    // < "9".
    EXPECT_EQ(walk(*f.rs), (std::vector<std::string>{"10a", "7", "8", "10", "11", "11", "9"}));
    // Position 5 is the second "11". The two keys are identical, so stored order decides, and the
    // SMA-13 row was stored last.
    EXPECT_EQ(walk(*f.rs, "沥青型号")[5], "SMA-13");
    f.rs->open(kNumberOrder);
    // "10" sorts before "10a" because the next characters are "2" from the year and "a", and "2"
    // is smaller.
    EXPECT_EQ(walk(*f.rs), (std::vector<std::string>{"10", "10a", "11", "11", "7", "8", "9"}));
    f.rs->open(kTypeOrder);
    // The AC-13 rows come first in date order, then AC-20 (10a), then SMA-13 (11).
    EXPECT_EQ(walk(*f.rs), (std::vector<std::string>{"7", "8", "10", "11", "9", "10a", "11"}));
    f.rs->open("select  * from 配方");
    EXPECT_EQ(walk(*f.rs), (std::vector<std::string>{"9", "10", "7", "8", "10a", "11", "11"}));
}

TEST(Navigator, FiltersOnSubstringOfTheQueryColumn)
{
    // Every row's 查询值 is "13", so instr keeps the numbers containing "13": "13", "113" and
    // "2013-5". "1" and "31" are dropped.
    std::vector<RowSpec> rows = {recipe("13", "2026", "01", "01"), recipe("113", "2026", "01", "02"),
                                 recipe("2013-5", "2026", "01", "03"), recipe("1", "2026", "01", "04"),
                                 recipe("31", "2026", "01", "05")};
    for (auto &r : rows)
        r["查询值"] = "13";
    Fixture f(rows, "select  * from 配方 where instr(配方编号,查询值)>0 order by 年 & 月 & 日 & 配方编号");
    EXPECT_EQ(walk(*f.rs), (std::vector<std::string>{"13", "113", "2013-5"}));
    for (auto &r : rows)
        r["查询值"] = "nothing";
    // No number contains "nothing", so the set is empty. It is at Eof, MoveFirst throws, and no
    // row-bound operation works.
    Fixture none(rows, "select  * from 配方 where instr(配方编号,查询值)>0");
    EXPECT_EQ(none.rs->RecordCount(), 0);
    EXPECT_TRUE(none.rs->Eof());
    EXPECT_THROW(none.rs->MoveFirst(), Failure);
    expectNoCurrentRow(*none.rs);
}

TEST(Navigator, MovesPositionsAndEof)
{
    Fixture f({recipe("1", "2026", "01", "01"), recipe("2", "2026", "01", "02"), recipe("3", "2026", "01", "03"),
               recipe("4", "2026", "01", "04")});
    Recordset &rs = *f.rs;
    EXPECT_EQ(rs.RecordCount(), 4);
    // AbsolutePosition counts from 0, and a newly opened set is on its first row.
    EXPECT_EQ(rs.AbsolutePosition(), 0);
    rs.MoveLast();
    EXPECT_EQ(rs.AbsolutePosition(), 3);
    EXPECT_EQ(rs.Field("配方编号"), "4");
    rs.MoveFirst();
    rs.Move(2);
    EXPECT_EQ(rs.Field("配方编号"), "3");
    // From position 2, five steps pass the end: Eof with no current row, and a further MoveNext
    // throws.
    rs.Move(5);
    EXPECT_TRUE(rs.Eof());
    expectNoCurrentRow(rs);
    EXPECT_THROW(rs.MoveNext(), Failure);
    rs.MoveLast();
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    rs.MoveFirst();
    // MovePrevious from the first row reaches Bof, which also has no current row.
    rs.MovePrevious();
    EXPECT_TRUE(rs.Bof());
    EXPECT_FALSE(rs.hasCurrent());
}

TEST(Navigator, DeleteLeavesNoCurrentRowUntilTheNextMove)
{
    Fixture f({recipe("1", "2026", "01", "01"), recipe("2", "2026", "01", "02"), recipe("3", "2026", "01", "03")});
    Recordset &rs = *f.rs;
    rs.MoveFirst();
    rs.Move(1);
    // Deleting row "2" removes it from the count at once, but leaves no current row until the next
    // move.
    rs.Delete();
    EXPECT_EQ(rs.RecordCount(), 2);
    expectNoCurrentRow(rs);
    // The next move goes from the deleted row's place: it lands on "3", which is now at position
    // 1.
    rs.MoveNext(); // lands on the row that followed
    EXPECT_EQ(rs.Field("配方编号"), "3");
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    rs.Delete(); // the last row: the next move goes past the end
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    rs.MoveLast();
    EXPECT_EQ(rs.Field("配方编号"), "1");
    // Reopening reads only "1", so both deletes were stored, not just hidden from the set.
    rs.open("配方");
    EXPECT_EQ(rs.RecordCount(), 1);
}

TEST(Navigator, KeepsTextsExactly)
{
    // The texts are chosen to catch trimming or number conversion: a leading space, a leading
    // zero, surrounding spaces and an empty year.
    Fixture f(std::vector<RowSpec>{{{"月", " 5"}, {"日", "05"}, {"6号20", "停用"}, {"说明", "  两端空格  "}, {"年", ""}}});
    Recordset &rs = *f.rs;
    EXPECT_EQ(rs.Field("月"), " 5");
    EXPECT_EQ(rs.Field("日"), "05");
    EXPECT_EQ(rs.Field("6号20"), "停用");
    EXPECT_EQ(rs.Field("说明"), "  两端空格  ");
    EXPECT_EQ(rs.Field("年"), "");
    // The first 216 values of the current row are written back unchanged. The reopened row must
    // still hold the same exact texts.
    std::vector<std::string> bound(rs.current().begin(), rs.current().begin() + 216);
    rs.UpdateRecord(bound);
    rs.open("配方");
    EXPECT_EQ(rs.Field("月"), " 5");
    EXPECT_EQ(rs.Field("6号20"), "停用");
}

TEST(Navigator, AddNewEditAndUpdate)
{
    Fixture f({recipe("1", "2026", "01", "01")});
    Recordset &rs = *f.rs;
    rs.AddNew();
    EXPECT_EQ(rs.editMode(), Recordset::EditMode::Add);
    EXPECT_EQ(rs.Field("配方编号"), "");
    std::vector<std::string> bound(216);
    // boundIndexOf maps a control name, with an optional index, to its slot among the 216 texts.
    // Text20 at index 1 lands in column 6号20.
    bound[boundIndexOf("peifangbianhao")] = "2";
    bound[boundIndexOf("Text20", 1)] = "停用";
    // Storing the added row makes it the current row, so its fields read back at once.
    rs.UpdateRecord(bound);
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Field("配方编号"), "2");
    EXPECT_EQ(rs.Field("6号20"), "停用");

    rs.MoveFirst();
    rs.Edit();
    rs.setField("查询值", "AC");
    // An Edit/setField/Update round trip on an existing row. Reopening proves the value was stored
    // and that 配方编号 was left alone.
    rs.Update();
    rs.open("配方");
    EXPECT_EQ(rs.Field("查询值"), "AC");
    EXPECT_EQ(rs.Field("配方编号"), "1");
    // After Update the row is no longer open for change, so setField fails.
    EXPECT_THROW(rs.setField("查询值", "x"), Failure); // not open for change
    EXPECT_THROW(rs.Field("nosuch"), Failure);

    // Reopening discards the pending added row, so the count stays 2.
    rs.AddNew(); // a pending row that is never stored
    rs.open("配方");
    EXPECT_EQ(rs.RecordCount(), 2);
}

TEST(Navigator, FailedWriteKeepsThePendingRowAndWritesNothing)
{
    Fixture f({recipe("1", "2026", "01", "01")});
    Recordset &rs = *f.rs;
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(f.path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on a second connection, so every write from the set
    // fails until it is released.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    rs.AddNew();
    std::vector<std::string> bound(216, "7");
    EXPECT_THROW(rs.UpdateRecord(bound), Failure);
    // The failed write leaves the set in Add mode with the pending row kept, and nothing was
    // counted.
    EXPECT_EQ(rs.editMode(), Recordset::EditMode::Add);
    EXPECT_EQ(rs.RecordCount(), 1);

    rs.CancelUpdate();
    rs.MoveFirst();
    // Writes to an existing row fail the same way, and the row's text is unchanged.
    EXPECT_THROW(rs.UpdateRecord(bound), Failure);
    EXPECT_THROW(rs.Delete(), Failure);
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Field("配方编号"), "1");

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the other connection rolls back and closes, the same Delete succeeds.
    rs.Delete();
    rs.open("配方");
    EXPECT_EQ(rs.RecordCount(), 0);
}

namespace {

// QApplication keeps references to argc and argv, so they live at namespace scope and outlive it.
int argc = 1;
char arg0[] = "test_store";
char *argv[] = {arg0, nullptr};

// Records the last texts shown and how many times they were shown. boundTexts returns texts, so
// edits a test makes to texts are what the control reads back when it writes.
struct FakeSheet : BoundSheet {
    std::vector<std::string> texts = std::vector<std::string>(216);
    int shows = 0;
    void showBound(const std::vector<std::string> &t) override
    {
        texts = t;
        ++shows;
    }
    std::vector<std::string> boundTexts() const override { return texts; }
};

} // namespace

TEST(DataControlTest, ShowsEveryMoveAndWritesTheSheet)
{
    // A function-local static: one QApplication is created on first use and shared with the next
    // test.
    static QApplication app(argc, argv);
    auto dir = freshDir("data1");
    const std::string path = (dir / "沥青配方表").string();
    makeDb(path, {recipe("1", "2026", "01", "01"), recipe("2", "2026", "01", "02")});
    DataControl data1;
    FakeSheet sheet;
    data1.setSheet(&sheet);
    // Until a database is named, the caption shows the loading text and there is no recordset.
    EXPECT_EQ(data1.Caption(), QString::fromUtf8("正在读取数据,请稍侯..."));
    EXPECT_THROW(data1.recordset(), Failure);
    data1.setDatabaseName(QString::fromStdString(path));
    // Refresh opens the set and shows its first row on the sheet. Later moves through recordset()
    // show their rows as well.
    data1.Refresh();
    const int number = boundIndexOf("peifangbianhao");
    EXPECT_EQ(sheet.texts[number], "1");
    data1.recordset().MoveLast();
    EXPECT_EQ(sheet.texts[number], "2");

    sheet.texts[number] = "2-edited";
    // The sheet is reloaded from the current row, so the unsaved edit is lost.
    data1.UpdateControls(); // drops the unsaved change
    EXPECT_EQ(sheet.texts[number], "2");
    sheet.texts[number] = "2-saved";
    // Writes the sheet's texts into the current row. Moving away and back shows the saved value.
    data1.UpdateRecord();
    data1.recordset().MoveFirst();
    data1.button(3)->click(); // last
    EXPECT_EQ(sheet.texts[number], "2-saved");
    // At the last row, Next stays on position 1 instead of leaving the set at Eof.
    data1.button(2)->click(); // next at the last row stays
    EXPECT_EQ(data1.recordset().AbsolutePosition(), 1);
    data1.button(0)->click();
    data1.button(1)->click();
    EXPECT_EQ(data1.recordset().AbsolutePosition(), 0);

    data1.setRecordSource("select * from 配方 order by nonsense");
    // The failing source is only tried at Refresh. The set that was open before stays usable.
    EXPECT_THROW(data1.Refresh(), Failure);
    EXPECT_EQ(data1.recordset().RecordCount(), 2); // the old set stays

    DataControl missing;
    missing.setDatabaseName(QString::fromStdString((dir / "none").string()));
    EXPECT_THROW(missing.Refresh(), Failure);
}

// Another program deletes recipes while the set is open: the buttons pass
// over them, in the direction of the button, and the set no longer counts them.
TEST(DataControlTest, ButtonsPassOverRecipesAnotherProgramDeleted)
{
    static QApplication app(argc, argv);
    const struct {
        // A zero-based position, passed to moveTo.
        long start;        // position shown when the other program deletes
        const char *gone;  // numbers it deletes
        int button;        // 0 first, 1 previous, 2 next, 3 last
        const char *shown; // number shown afterwards
        long count;
    } cases[] = {
        {4, "'4'", 1, "3", 4},
        {4, "'2', '3', '4'", 1, "1", 2},
        {0, "'2'", 2, "3", 4},
        {2, "'4', '5'", 2, "3", 3}, // nothing after it: it stays
        {1, "'1'", 1, "2", 4},      // nothing before it: it stays
        {2, "'1'", 0, "2", 4},
        {0, "'4', '5'", 3, "3", 3},
        {2, "'1', '2', '3', '4', '5'", 1, "3", 0}, // the sheet keeps what it showed
    };
    for (const auto &c : cases) {
        // Example: {4, "'2', '3', '4'", 1}. From row "5", Previous passes over the three deleted
        // numbers to "1", and the count drops from 5 to 2.
        SCOPED_TRACE(std::to_string(c.start) + ", " + c.gone + ", button " + std::to_string(c.button));
        auto dir = freshDir("data1gone");
        const std::string path = (dir / "沥青配方表").string();
        makeDb(path, {recipe("1", "2026", "01", "01"), recipe("2", "2026", "01", "02"), recipe("3", "2026", "01", "03"),
                      recipe("4", "2026", "01", "04"), recipe("5", "2026", "01", "05")});
        DataControl data1;
        FakeSheet sheet;
        data1.setSheet(&sheet);
        data1.setDatabaseName(QString::fromStdString(path));
        data1.Refresh();
        data1.recordset().moveTo(c.start);
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        const std::string sql = std::string("DELETE FROM 配方 WHERE 配方编号 IN (") + c.gone + ")";
        // A separate connection deletes and closes before the click. The set only meets the change
        // when the button moves it.
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);

        data1.button(c.button)->click();
        EXPECT_EQ(sheet.texts[boundIndexOf("peifangbianhao")], c.shown);
        Recordset &rs = data1.recordset();
        EXPECT_EQ(rs.RecordCount(), c.count);
        // With every row gone there is no end to reach. The sheet still shows "3", the row it
        // showed before.
        if (c.count == 0)
            continue;
        // The set goes on from there: the first and last buttons reach its ends.
        data1.button(0)->click();
        EXPECT_EQ(rs.AbsolutePosition(), 0);
        data1.button(3)->click();
        EXPECT_EQ(rs.AbsolutePosition(), c.count - 1);
        EXPECT_EQ(rs.RecordCount(), c.count);
    }
}
