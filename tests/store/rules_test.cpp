/*
 * Tests the recipe store's rules: sort and query source texts, the query columns written before a
 * filtered query, recipe numbering and the type list, finding a row again, preset files read from
 * a folder, and normalisation of a record's bound texts. Most tests build a fresh SQLite file
 * through the Db fixture, which writes RowSpec rows, opens a RecipeDatabase on the file and a
 * Recordset over it. Query tests always call writeQueryColumns first, because the filtered texts
 * compare each row against the stored 查询值 column instead of a literal. The preset and
 * normalisation tests call plain functions on files or on vectors indexed through boundIndexOf.
 */
#include "support/fixture_db.h"
#include "store/columns.h"
#include "store/normalise.h"
#include "store/presets.h"
#include "store/queries.h"

#include "calc/preset.h"
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <set>

using namespace kx;
using namespace kx::test;

namespace {

// Builds one row with a number, a type and the 年, 月 and 日 columns, which default to 2026, 05 and
// 01; any other column is left to makeDb.
RowSpec recipe(const std::string &no, const std::string &type, const std::string &y = "2026",
               const std::string &m = "05", const std::string &d = "01")
{
    return {{"配方编号", no}, {"沥青型号", type}, {"年", y}, {"月", m}, {"日", d}};
}

// Fixture owning one recipe file. Members are destroyed in reverse order, so rs, which is built on
// *db, goes before db; a test that replaces db must reset rs first.
struct Db {
    std::filesystem::path dir;
    std::string path;
    std::unique_ptr<RecipeDatabase> db;
    std::unique_ptr<Recordset> rs;

    // dir and path are set in the initialiser list before the body runs, so makeDb and open both
    // see the finished path.
    explicit Db(const std::vector<RowSpec> &rows)
        : dir(freshDir("rules")), path((dir / "沥青配方表").string())
    {
        makeDb(path, rows);
        db = RecipeDatabase::open(path);
        rs = std::make_unique<Recordset>(*db);
    }

    // The column of every row of `source`, in its order.
    std::vector<std::string> column(const std::string &source, const char *col = "配方编号")
    {
        // Opening a source moves the set to its result; each position from 0 to RecordCount() - 1
        // is then visited in turn, so an empty result gives an empty vector.
        rs->open(source);
        std::vector<std::string> out;
        for (long p = 0; p < rs->RecordCount(); ++p) {
            rs->moveTo(p);
            out.push_back(rs->Field(col));
        }
        return out;
    }
};

// Used where a test checks which rows a query finds but not their order; duplicate texts collapse
// into one.
std::set<std::string> asSet(const std::vector<std::string> &v) { return {v.begin(), v.end()}; }

} // namespace

// --- Sort and query texts ----------------------------------------------------

TEST(SortTexts, AreTheNavigatorsSourceTextsByteForByte)
{
    // Index 3 and index 5 have no text and give nullptr; index 4 is the stored order with no order
    // by. The & between columns is kept as written, and translateSource must accept every one of
    // these texts, which the loop below checks.
    EXPECT_STREQ(sortSource(0), "select  * from 配方 order by 沥青型号 & 年 & 月 & 日 & 配方编号");
    EXPECT_STREQ(sortSource(1), "select  * from 配方 order by 配方编号 & 年 & 月 & 日");
    EXPECT_STREQ(sortSource(2), "select  * from 配方 order by 年 & 月 & 日 & 配方编号");
    EXPECT_EQ(sortSource(3), nullptr);
    EXPECT_STREQ(sortSource(4), "select  * from 配方");
    EXPECT_EQ(sortSource(5), nullptr);

    // With no sort argument the filtered text takes the same order by as sortSource(2).
    EXPECT_EQ(filteredSource(QueryKind::Number),
              "select  * from 配方 where instr(配方编号,查询值)>0 order by 年 & 月 & 日 & 配方编号");
    EXPECT_EQ(filteredSource(QueryKind::ListedType),
              "select  * from 配方 where instr(查询备份01,查询值)>0 order by 年 & 月 & 日 & 配方编号");
    EXPECT_EQ(filteredSource(QueryKind::CustomType),
              "select  * from 配方 where instr(沥青型号,查询值)>0 order by 年 & 月 & 日 & 配方编号");
    // The stored order drops the order by, and the number sort reuses the order by of
    // sortSource(1).
    EXPECT_EQ(filteredSource(QueryKind::Number, kSortStored), "select  * from 配方 where instr(配方编号,查询值)>0");
    EXPECT_EQ(filteredSource(QueryKind::CustomType, kSortByNumber),
              "select  * from 配方 where instr(沥青型号,查询值)>0 order by 配方编号 & 年 & 月 & 日");
    // Index 3 throws a Failure here, while sortSource(3) returns nullptr.
    EXPECT_THROW(filteredSource(QueryKind::Number, 3), Failure);
    // Every text is one the record set runs.
    for (int i : {0, 1, 2, 4}) {
        EXPECT_NO_THROW(translateSource(sortSource(i)));
        for (auto k : {QueryKind::Number, QueryKind::ListedType, QueryKind::CustomType})
            EXPECT_NO_THROW(translateSource(filteredSource(k, i)));
    }
}

// --- Query writes and results ------------------------------------------------

TEST(Queries, NumberQueryFindsTheTextAnywhereInTheNumber)
{
    // Worked example for "13": it is inside "13", "113" and "2013-5" but not "31". For "01" the
    // matches are "2015-01", "101" and "2013-5", since "2013" contains "01".
    Db f({recipe("13", "AC-13"), recipe("113", "AC-13"), recipe("2013-5", "AC-13"), recipe("31", "AC-13"),
          recipe("1", "AC-13"), recipe("2015-01", "AC-13"), recipe("101", "AC-13")});
    writeQueryColumns(*f.db, QueryKind::Number, "13");
    EXPECT_EQ(asSet(f.column(filteredSource(QueryKind::Number))), (std::set<std::string>{"13", "113", "2013-5"}));
    writeQueryColumns(*f.db, QueryKind::Number, "01");
    EXPECT_EQ(asSet(f.column(filteredSource(QueryKind::Number))), (std::set<std::string>{"2015-01", "101", "2013-5"}));
    // Every stored row holds the last query text.
    EXPECT_EQ(asSet(f.column(kSourceStored, "查询值")), (std::set<std::string>{"01"}));
    // A text that no row holds gives an empty set that is already at its end.
    writeQueryColumns(*f.db, QueryKind::Number, "99");
    f.rs->open(filteredSource(QueryKind::Number));
    EXPECT_EQ(f.rs->RecordCount(), 0);
    EXPECT_TRUE(f.rs->Eof());
}

TEST(Queries, ListedTypeQueryWritesEachRowsTrimmedType)
{
    // Only spaces are trimmed, from both ends: " AC-13  " is stored as "AC-13", the inner space of
    // "SMA-1 3" and the leading tab of "\tAC-1" stay.
    Db f({recipe("1", "AC-1"), recipe("2", " AC-13  "), recipe("3", "AC-16"), recipe("4", "AC-20"),
          recipe("5", "SMA-1 3"), recipe("6", "\tAC-1")});
    // "AC-1" then matches rows 1, 2, 3 and 6; "AC-20" and "SMA-1 3" do not contain it.
    writeQueryColumns(*f.db, QueryKind::ListedType, "AC-1");
    // AC-1 also finds AC-13 and AC-16; only blanks are trimmed, so the tab stays.
    EXPECT_EQ(asSet(f.column(filteredSource(QueryKind::ListedType))), (std::set<std::string>{"1", "2", "3", "6"}));
    EXPECT_EQ(f.column(kSourceStored, "查询备份01"),
              (std::vector<std::string>{"AC-1", "AC-13", "AC-16", "AC-20", "SMA-1 3", "\tAC-1"}));
    EXPECT_EQ(asSet(f.column(kSourceStored, "查询值")), (std::set<std::string>{"AC-1"}));
    // The type column itself is untouched.
    EXPECT_EQ(f.column(kSourceStored, "沥青型号")[1], " AC-13  ");
}

// The trimmed column is computed again for every row on each listed query, so an edited type, a
// new row and a value overwritten from outside all come out right.
TEST(Queries, ListedTypeQueryFollowsTypesChangedSinceTheLastOne)
{
    Db f({recipe("1", "AC-13"), recipe("2", "AC-16"), recipe("3", "AC-20")});
    writeQueryColumns(*f.db, QueryKind::ListedType, "AC-1");
    // Between two listed queries: a type edited, a recipe added, and a
    // trimmed type overwritten by another program through the view.
    f.db->setColumns(3, {{"沥青型号", " AC-10 "}});
    f.db->insertRow({{"配方编号", "4"}, {"沥青型号", "AC-13 "}, {"年", "2026"}, {"月", "05"}, {"日", "01"}});
    // Row 1's stored value is overwritten with 'SMA'; the next query writes "AC-13" there again.
    f.db->exec("UPDATE \"配方\" SET \"查询备份01\" = 'SMA' WHERE \"id\" = 1");
    writeQueryColumns(*f.db, QueryKind::ListedType, "AC-1");
    EXPECT_EQ(f.column(kSourceStored, "查询备份01"), (std::vector<std::string>{"AC-13", "AC-16", "AC-10", "AC-13"}));
    EXPECT_EQ(asSet(f.column(filteredSource(QueryKind::ListedType))), (std::set<std::string>{"1", "2", "3", "4"}));
}

// Rewrites the file to the older index, then reopens it so that RecipeDatabase::open sees that
// layout.
TEST(Queries, ListedTypeQueryOnAFileOfTheFirstNarrowLayout)
{
    // Files written before the stored-order index carried the type have an
    // index of keys alone; opening one brings the index up to date.
    Db f({recipe("1", "AC-13"), recipe("2", "SMA-13")});
    f.db->exec("DROP INDEX \"存储顺序型号\"; CREATE INDEX \"存储顺序\" ON \"配方数据\" (\"id\")");
    // rs is reset before db is replaced, because the record set is built on the database object.
    f.rs.reset();
    f.db = RecipeDatabase::open(f.path);
    f.rs = std::make_unique<Recordset>(*f.db);
    writeQueryColumns(*f.db, QueryKind::ListedType, "SMA");
    EXPECT_EQ(f.column(filteredSource(QueryKind::ListedType)), (std::vector<std::string>{"2"}));
    // Nor does the query need the open to have made it (a file locked by
    // another program as it opened).
    f.db->exec("DROP INDEX \"存储顺序型号\"");
    writeQueryColumns(*f.db, QueryKind::ListedType, "AC");
    EXPECT_EQ(f.column(filteredSource(QueryKind::ListedType)), (std::vector<std::string>{"1"}));
}

TEST(Queries, CustomTypeQuerySearchesTheTextAsTyped)
{
    // The custom query uses 沥青型号 untrimmed and the text untrimmed: " AC" matches only row 2, whose
    // type begins with a space, while "-13" is in all three types.
    Db f({recipe("1", "AC-13"), recipe("2", " AC-13"), recipe("3", "SMA-13")});
    writeQueryColumns(*f.db, QueryKind::CustomType, " AC");
    EXPECT_EQ(f.column(filteredSource(QueryKind::CustomType)), (std::vector<std::string>{"2"}));
    writeQueryColumns(*f.db, QueryKind::CustomType, "-13");
    EXPECT_EQ(f.column(filteredSource(QueryKind::CustomType)).size(), 3u);
}

// The text is stored and compared as data: only row 2 contains it, and both rows are still there
// afterwards.
TEST(Queries, TheUsersTextIsOnlyEverAValue)
{
    Db f({recipe("1", "AC-13"), recipe("2", "AC'); DROP TABLE 配方; --")});
    const std::string evil = "'); DROP TABLE 配方; --";
    writeQueryColumns(*f.db, QueryKind::CustomType, evil);
    EXPECT_EQ(f.column(filteredSource(QueryKind::CustomType)), (std::vector<std::string>{"2"}));
    EXPECT_EQ(f.column(kSourceStored).size(), 2u);
}

// Each "型" is three bytes in UTF-8, so the 255-character text is 765 bytes and is still accepted;
// the limit is 255 characters.
TEST(Queries, OverlongTextIsRefusedAndNothingWritten)
{
    Db f({recipe("1", "AC-13"), recipe("2", "AC-16")});
    writeQueryColumns(*f.db, QueryKind::Number, "old");
    std::string t255;
    for (int i = 0; i < 255; ++i)
        t255 += "型"; // counted in characters, not bytes
    EXPECT_NO_THROW(writeQueryColumns(*f.db, QueryKind::Number, t255));
    EXPECT_EQ(f.column(kSourceStored, "查询值")[0], t255);
    // Resets 查询值 to "old" so the refused call below can be seen to leave it alone.
    writeQueryColumns(*f.db, QueryKind::Number, "old");
    try {
        // The refused call is a listed query, yet 查询备份01 stays empty, so the check happens before
        // any row is written.
        writeQueryColumns(*f.db, QueryKind::ListedType, t255 + "x");
        FAIL() << "a 256-character query text was taken";
    } catch (const Failure &e) {
        EXPECT_EQ(e.number(), kErrInvalidCall);
    }
    EXPECT_EQ(f.column(kSourceStored, "查询值"), (std::vector<std::string>{"old", "old"}));
    EXPECT_EQ(f.column(kSourceStored, "查询备份01"), (std::vector<std::string>{"", ""}));
}

// The write runs as one unit: a refusal on one row leaves every row with its earlier value.
TEST(Queries, WriteThatFailsPartWayChangesNoRow)
{
    Db f({recipe("1", "AC-13"), recipe("2", "AC-16"), recipe("3", "AC-20")});
    writeQueryColumns(*f.db, QueryKind::ListedType, "AC-1");
    // A row that refuses the change in the middle of the table.
    f.db->exec("CREATE TRIGGER refuse BEFORE UPDATE ON \"配方查询\" WHEN old.\"id\" = 2 "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(writeQueryColumns(*f.db, QueryKind::ListedType, "SMA"), Failure);
    EXPECT_EQ(f.column(kSourceStored, "查询值"), (std::vector<std::string>{"AC-1", "AC-1", "AC-1"}));
    // A database locked by another writer: refused as well, nothing written.
    f.db->exec("DROP TRIGGER refuse");
    // A second connection holds an exclusive lock, so the write cannot start and throws.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(f.path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(writeQueryColumns(*f.db, QueryKind::Number, "2"), Failure);
    // The lock is released and the connection closed before reading, because reads through f would
    // also be blocked while it is held.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(f.column(kSourceStored, "查询值"), (std::vector<std::string>{"AC-1", "AC-1", "AC-1"}));
}

// --- Numbering and type list -------------------------------------------------

TEST(Numbering, RecipeNumberValueReadsItsDigits)
{
    // Only ASCII digits count and they are joined in order: "2-07" gives 207, "-3.5" gives 35 with
    // sign and point dropped, "A12B3" gives 123. Text without digits gives 0, not an empty result.
    const std::pair<const char *, double> cases[] = {
        {"2-07", 207}, {"A12B3", 123}, {"007", 7}, {"ABC", 0}, {"", 0}, {"15", 15}, {"A99", 99},
        {"１２", 0},   // full-width digits are not digits here
        {"-3.5", 35}, {"2026年05号", 202605}, {"12345678901234567890", 12345678901234567890.0},
    };
    for (const auto &[text, value] : cases) {
        auto v = recipeNumberValue(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(*v, value) << text;
    }
    // Four hundred nines is beyond the range of a double, so no value is given.
    EXPECT_FALSE(recipeNumberValue(std::string(400, '9')).has_value());
}

TEST(Numbering, ScanGivesTheLargestNumberAndTheTypeList)
{
    // The largest value wins: "2-07" reads as 207, above 99 and 15, and the empty number reads as
    // 0. Types come out in byte order, so "AC-5" sorts after "AC-25".
    Db f({recipe("2-07", "AC-13"), recipe("15", "AC-5"), recipe("A99", "AC-10"), recipe("", "AC-25")});
    Numbering n = scanNumbering(*f.db);
    EXPECT_EQ(n.bianhaomax, 207);
    EXPECT_EQ(n.types, (std::vector<std::string>{"AC-10", "AC-13", "AC-25", "AC-5"}));

    Db empty({});
    n = scanNumbering(*empty.db);
    EXPECT_EQ(n.bianhaomax, 0);
    EXPECT_TRUE(n.types.empty());

    // Numbers without any digit leave the maximum at 0.
    Db none({recipe("ABC", "AC-13"), recipe("-", "AC-13")});
    EXPECT_EQ(scanNumbering(*none.db).bianhaomax, 0);
    // A number too long for a double is left out, the others still count.
    Db huge({recipe(std::string(400, '9'), "AC-13"), recipe("41", "AC-13")});
    EXPECT_EQ(scanNumbering(*huge.db).bianhaomax, 41);
}

TEST(Numbering, TypeSpellingsThatDifferOnlyInBlanksGiveOneItem)
{
    // Types are compared with every space removed and listed trimmed: case still counts, so
    // "AC-13" sorts before "ac-13"; "" and "  " merge; a tab (code 9) is kept and sorts before
    // "A".
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"AC-13", " AC-13", "AC-13 "}, {"AC-13"}},
        {{"ac-13", "AC-13"}, {"AC-13", "ac-13"}},
        {{"", "  ", "AC-5"}, {"", "AC-5"}},
        {{"AC-5", "\tAC-5"}, {"\tAC-5", "AC-5"}}, // only code 32 is a blank
        {{"AC-10", "AC-5", "AC-25", "AC-10"}, {"AC-10", "AC-25", "AC-5"}},
    };
    for (const auto &[types, list] : cases) {
        std::vector<RowSpec> rows;
        for (size_t i = 0; i < types.size(); ++i)
            rows.push_back(recipe(std::to_string(i), types[i]));
        Db f(rows);
        EXPECT_EQ(scanNumbering(*f.db).types, list) << types.size();
    }

    // The spelling kept is that of the first row in type order, not in the
    // stored order: "AC -13" sorts before "AC-13".
    Db f({recipe("1", "AC-13"), recipe("2", "AC -13", "2020"), recipe("3", "SMA-13")});
    EXPECT_EQ(scanNumbering(*f.db).types, (std::vector<std::string>{"AC -13", "SMA-13"}));
    // Both spellings trim to "AC-13", so the item shows no blanks whichever row comes first.
    Db g({recipe("1", "AC-13 "), recipe("2", " AC-13")});
    EXPECT_EQ(scanNumbering(*g.db).types, (std::vector<std::string>{"AC-13"}));
    // Calling it twice gives the same list.
    EXPECT_EQ(scanNumbering(*g.db).types, scanNumbering(*g.db).types);
}

TEST(Numbering, NewRecipeNumberAndDate)
{
    // The new number is the largest number plus one, as text: 41 gives "42", and an empty file (0)
    // gives "1".
    EXPECT_EQ(newRecipeNumber(41), "42");
    EXPECT_EQ(newRecipeNumber(0), "1");
    EXPECT_EQ(newRecipeNumber(207), "208");
    // Month and day are padded to two characters with a space, so 3 becomes " 3";
    // normaliseMonthDay turns that into "03".
    EXPECT_EQ(newRecipeDate(2026, 3, 5), (std::array<std::string, 3>{"2026", " 3", " 5"}));
    EXPECT_EQ(newRecipeDate(2026, 12, 13), (std::array<std::string, 3>{"2026", "12", "13"}));
    // Normalised at save: the padded month and day become two digits.
    EXPECT_EQ(normaliseMonthDay(newRecipeDate(2026, 3, 5)[1]), "03");
}

// --- Finding a row again -----------------------------------------------------

TEST(FindAgain, IdentityTakesTheTwelveTextsFromTheBoundValues)
{
    // Each bound slot holds its own column name, so the identity shows which twelve columns it
    // takes and in what order.
    std::vector<std::string> bound(kBoundColumnCount);
    const auto &cols = boundColumns();
    for (size_t i = 0; i < cols.size(); ++i)
        bound[i] = cols[i].column;
    RowIdentity id = rowIdentity(bound);
    EXPECT_EQ(id, (RowIdentity{"沥青型号", "配方编号", "6号20", "5号20", "4号20", "3号20", "2号20", "1号20", "矿粉20",
                               "年", "月", "日"}));
    // Slot Text20 index 1 is the column 6号20, the third text of the identity.
    EXPECT_EQ(bound[boundIndexOf("Text20", 1)], id[2]);
    // A bound vector of the wrong length throws rather than reading past its end.
    EXPECT_THROW(rowIdentity(std::vector<std::string>(5)), Failure);
}

TEST(FindAgain, FirstMatchingRowInTheSetsOrder)
{
    // Rows differ only in number, month, day and 6号20; the type, year and 矿粉20 are the same in
    // every row.
    auto row = [](const std::string &no, const std::string &m, const std::string &d, const std::string &p1) {
        RowSpec r = recipe(no, "AC-13", "2026", m, d);
        r["6号20"] = p1;
        r["矿粉20"] = "3";
        return r;
    };
    // Keys follow the listed order: row 1 and row 5 are identical, row 2 has the month " 3", row 3
    // has "停用" in 6号20.
    Db f({row("5", "03", "01", "30"), row("5", " 3", "01", "30"), row("5", "03", "01", "停用"),
          row("4", "03", "02", "30"), row("5", "03", "01", "30"), row("6", "01", "01", "30")});
    RowIdentity id{"AC-13", "5", "30", "", "", "", "", "", "3", "2026", "03", "01"};
    // Both ways of finding: the query of cancel and the numbering scan of save.
    const auto find = [&](const RowIdentity &key) {
        auto byQuery = findRow(*f.db, *f.rs, key);
        EXPECT_EQ(byQuery, firstPosition(*f.rs, scanNumbering(*f.db, &key).matching));
        return byQuery;
    };
    // Rows 1 and 5 both match the identity; in date order row 1 comes first, at position 2, so the
    // first match in the set's order is the one found.
    f.rs->open(kSourceByDate);
    // Date order: " 3" (row 2), then 01 (row 6), then 03-01 rows 1, 3, 5, then 03-02.
    auto pos = find(id);
    ASSERT_TRUE(pos.has_value());
    f.rs->moveTo(*pos);
    EXPECT_EQ(f.rs->currentKey(), 1);
    EXPECT_EQ(*pos, 2);

    // The legacy month matches only itself.
    id[10] = " 3";
    pos = find(id);
    ASSERT_TRUE(pos.has_value());
    EXPECT_EQ(*pos, 0);

    id[10] = "3";
    EXPECT_FALSE(find(id).has_value());
    id[10] = "03";
    // Only row 3 holds "停用"; in number order it is found by key 3.
    id[2] = "停用";
    f.rs->open(kSourceByNumber);
    pos = find(id);
    ASSERT_TRUE(pos.has_value());
    f.rs->moveTo(*pos);
    EXPECT_EQ(f.rs->currentKey(), 3);

    // A row outside a query's result is not found in it.
    writeQueryColumns(*f.db, QueryKind::Number, "4");
    f.rs->open(filteredSource(QueryKind::Number));
    id[2] = "30";
    EXPECT_FALSE(find(id).has_value());
}

// --- Preset files --------------------------------------------------------------


namespace {

// Binary mode writes the bytes unchanged, with no line ending translation.
void writeBytes(const std::filesystem::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace

// Spaces are removed from each line and each non-blank line adds its text and "_". Only the first
// fifteen lines are read, so twenty lines give fifteen parts, and a blank first line uses one of
// the fifteen, leaving fourteen parts from 2-2 to 15-15.
TEST(Presets, SignatureOfTheFirstFifteenNonBlankLines)
{
    auto folder = freshDir("signatures");
    std::string twenty, sixteen = "   \r\n", expected;
    for (int i = 1; i <= 20; ++i)
        twenty += std::to_string(i) + "-" + std::to_string(i) + "\r\n";
    for (int i = 1; i <= 15; ++i)
        expected += std::to_string(i) + "-" + std::to_string(i) + "_";
    for (int i = 2; i <= 16; ++i)
        sixteen += std::to_string(i) + "-" + std::to_string(i) + "\r\n";
    writeBytes(folder / "a.txt", "100-100\r\n90 - 100\r\n\r\n68-85\r\n");
    writeBytes(folder / "b.txt", twenty);
    writeBytes(folder / "c.txt", sixteen);    // a blank first line still counts as a line
    writeBytes(folder / "d.txt", "\t\n1-2");   // only code 32 is a blank; LF alone ends a line
    writeBytes(folder / "e.txt", std::string(1000, '9') + "\r\n90-100\r\n"); // an absurd line counts as blank
    // Order follows file names a to e; the third is the full signature without its first "1-1_".
    const std::string want[] = {"100-100_90-100_68-85_", expected, expected.substr(4, expected.size() - 4),
                                "\t_1-2_", "90-100_"};
    auto entries = readPresetFolder(folder.string());
    ASSERT_EQ(entries.size(), std::size(want));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(entries[i].readable);
        EXPECT_EQ(entries[i].signature, want[i]) << entries[i].name;
    }
}

// Entries take the file stem as name: the directory sub.txt, .hidden.txt and abc give none, while
// both AC-13.dat and AC-13.txt give an entry named AC-13. Names sort by bytes, so upper case comes
// before lower case and "空" comes last.
TEST(Presets, FolderGivesNamesAndSignaturesInNameOrder)
{
    auto dir = freshDir("presets");
    auto folder = dir / "型号";
    std::filesystem::create_directories(folder / "sub.txt");
    writeBytes(folder / "SMA-13.txt", "100-100\r\n90-100\r\n");
    writeBytes(folder / "AC-13.txt", "100-100\r\n90 - 100\r\n\r\n68-85\r\n");
    writeBytes(folder / "AC-13.dat", "1-2");
    writeBytes(folder / ".hidden.txt", "1-2");
    writeBytes(folder / "abc", "1-2");
    writeBytes(folder / "空.txt", "");
    writeBytes(folder / "bin.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // This file does not decode as GB18030, so it is listed but marked unreadable.
    writeBytes(folder / "bad.txt", "\x81\x20\x81");   // not GB18030
    // One byte over kMaxPresetFileBytes is enough to make the file unreadable.
    writeBytes(folder / "big.txt", std::string(kMaxPresetFileBytes + 1, '1'));
    // A GB18030 line: 中 is D6 D0.
    writeBytes(folder / "cn.txt", "\xd6\xd0\r\n5-10\r\n");

    auto entries = readPresetFolder(folder.string());
    std::vector<std::string> names;
    for (const auto &e : entries)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"AC-13", "AC-13", "SMA-13", "bad", "big", "bin", "cn", "空"}));
    EXPECT_EQ(entries[0].signature, "1-2_"); // AC-13.dat sorts before AC-13.txt
    EXPECT_EQ(entries[1].signature, "100-100_90-100_68-85_");
    EXPECT_EQ(entries[2].signature, "100-100_90-100_");
    // Unreadable files keep their place in the list with an empty signature.
    for (int i : {3, 4, 5}) {
        EXPECT_FALSE(entries[i].readable) << names[i];
        EXPECT_EQ(entries[i].signature, "") << names[i];
    }
    EXPECT_TRUE(entries[6].readable);
    EXPECT_EQ(entries[6].signature, "中_5-10_");
    // An empty file is readable and has an empty signature.
    EXPECT_TRUE(entries[7].readable);
    EXPECT_EQ(entries[7].signature, "");
    EXPECT_EQ(presetCaption(entries[2].name), "使用SMA-13设计级配");

    // A folder that does not exist and an empty folder both give an empty list, with no throw.
    EXPECT_TRUE(readPresetFolder((dir / "nothing").string()).empty());
    std::filesystem::create_directories(dir / "empty");
    EXPECT_TRUE(readPresetFolder((dir / "empty").string()).empty());
}

// Each shipped file must hold exactly fifteen lines, each ending in CR LF with no other bytes;
// each line is "lower-upper" with lower at most upper, upper limits never rising from one line to
// the next, and the first line "100-100".
TEST(Presets, ShippedFilesHoldTheNineTypes)
{
    const std::string folder = std::string(KX_SOURCE_DIR) + "/data/型号";
    auto entries = readPresetFolder(folder);
    std::vector<std::string> names;
    for (const auto &e : entries)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"AC-10", "AC-13", "AC-16", "AC-20", "AC-25", "AC-5", "SMA-13",
                                               "SMA-16", "SMA-20"}));
    for (const auto &e : entries) {
        const std::string path = joinPath(folder, e.name + ".txt");
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto lines = readAnsiLines(path);
        ASSERT_TRUE(lines.has_value()) << e.name;
        ASSERT_EQ(lines->size(), 15u) << e.name;
        // The byte count equals the text of all lines plus two per line, so any extra byte, such
        // as a trailing blank line, would fail here.
        EXPECT_EQ(bytes.size(), [&] {
            size_t n = 0;
            for (const auto &l : *lines)
                n += l.size() + 2; // every line ends in CR LF
            return n;
        }()) << e.name;
        double previousUpper = 100;
        for (const auto &l : *lines) {
            auto dash = l.find('-');
            ASSERT_NE(dash, std::string::npos) << e.name << ": " << l;
            const double lo = std::stod(l.substr(0, dash)), up = std::stod(l.substr(dash + 1));
            EXPECT_LE(lo, up) << e.name << ": " << l;
            EXPECT_LE(up, previousUpper) << e.name << ": " << l;
            previousUpper = up;
        }
        EXPECT_EQ((*lines)[0], "100-100");
        EXPECT_EQ(e.signature, presetSignature(*lines));
    }
    // Spot checks against the published ranges.
    auto lines = readAnsiLines(joinPath(folder, "AC-13.txt"));
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[5], "100-100"); // 16 mm
    EXPECT_EQ((*lines)[6], "90-100");  // 13.2 mm
    EXPECT_EQ((*lines)[14], "4-8");    // 0.075 mm
}

// --- Number normalisation ----------------------------------------------------

TEST(Normalise, PermissionIsConsumedAndEditModeWithoutItDoesNothing)
{
    // With no permission, the call gives false when its second argument is true and true when it
    // is false.
    std::string permission;
    EXPECT_FALSE(takeNormalisePermission(permission, true));
    EXPECT_TRUE(takeNormalisePermission(permission, false));
    // "可以" is taken: the call gives true whichever the second argument, and the permission becomes
    // empty, so a second call with true gives false.
    permission = "可以";
    EXPECT_TRUE(takeNormalisePermission(permission, true));
    EXPECT_EQ(permission, "");
    EXPECT_FALSE(takeNormalisePermission(permission, true));
    permission = "可以";
    EXPECT_TRUE(takeNormalisePermission(permission, false));
    EXPECT_EQ(permission, "");
    // Any other text is left as it is and gives false with true as the second argument.
    permission = "别的";
    EXPECT_FALSE(takeNormalisePermission(permission, true));
    EXPECT_EQ(permission, "别的");
}

namespace {

// One normalisation case: a control name and its index, -1 for a single field, select the bound
// slot through boundIndexOf.
struct Case {
    const char *control;
    int index;
    const char *input;
    const char *expected;
};

// Baseline record: every slot holds "1", and the Check2 and Check3 boxes of all seven bins hold
// "0", so no bin is stopped.
std::vector<std::string> designRecord()
{
    std::vector<std::string> v(kBoundColumnCount, "1");
    for (int i = 1; i <= 7; ++i) {
        v[boundIndexOf("Check2", i)] = "0";
        v[boundIndexOf("Check3", i)] = "0";
    }
    return v;
}

} // namespace

TEST(Normalise, RewritesEveryFieldByItsRule)
{
    // Worked values: "1 2.5" loses its inner space and gives "12.5"; "7abc" keeps its leading
    // number 7. Prices round to whole numbers, so "12.5" gives "13" and "0.4" rounds to 0 and is
    // left empty. Targets keep one decimal, so "12.35" gives "12.4".
    const Case cases[] = {
        // grid cells: passing percentages, limits
        {"Text1", 1, "", "0"},
        {"Text3", 7, "abc", "0"},
        {"Text15", 6, " 0 ", "0"},
        {"Text2", 2, "35.0", "35"},
        {"Text4", 11, "+7", "7"},
        {"Text5", 12, " 12.50 ", "12.5"},
        {"Text6", 3, "7abc", "7"},
        {"Text7", 4, ".5", "0.5"},
        {"Text8", 5, "1 2.5", "12.5"},
        {"Text9", 6, "-3", "-3"},
        // proportions (unticked)
        {"Text20", 1, "停用", "0"},
        {"Text20", 2, "25.50", "25.5"},
        {"Text20", 7, "", "0"},
        // prices: "0", empty when it reads 0
        {"jiage", 1, "0", ""},
        {"jiage", 2, "", ""},
        {"jiage", 3, "0.4", ""},
        {"jiage", 4, "abc", ""},
        {"jiage", 5, "12.5", "13"},
        {"jiage", 6, "-3", "-3"},
        {"jiage", 7, "-0.4", ""},
        {"liqingjiage", -1, "4500.5", "4501"},
        {"liqingjiage", -1, "0", ""},
        // one decimal, empty when it reads 0
        {"youshibi", -1, "4.55", "4.6"},
        {"youshibi", -1, "4", "4.0"},
        {"youshibi", -1, "0.04", ""},
        {"kuangliaosunhao", -1, "0.25", "0.3"},
        {"liqingsunhao", -1, "", ""},
        // targets: "0.0", never empty
        {"mubiao", 1, "", "0.0"},
        {"mubiao", 2, "abc", "0.0"},
        {"mubiao", 3, "12.34", "12.3"},
        {"mubiao", 4, "12.35", "12.4"},
        {"mubiao", 5, "100", "100.0"},
        {"mubiao", 6, "-0.04", "0.0"},
        // over-limit factor: floor, negative gives 10
        {"Combo1", -1, "3.9", "3"},
        {"Combo1", -1, "", "0"},
        {"Combo1", -1, "abc", "0"},
        {"Combo1", -1, "-1", "10"},
        {"Combo1", -1, "-0.5", "10"},
        {"Combo1", -1, "1000", "1000"},
        // month and day: two digits when a number
        {"yue", -1, " 5", "05"},
        {"yue", -1, "12", "12"},
        {"ri", -1, "5.6", "06"},
        {"ri", -1, " 3 ", "03"},
        {"ri", -1, "", ""},
        {"ri", -1, "x ", "x"},
        // trimmed texts
        {"fuhefeimingcheng", -1, " AC-13 ", "AC-13"},
        {"peifangbianhao", -1, " 2-07 ", "2-07"},
        {"cang", 6, " 0-3 ", "0-3"},
        {"shaikongfanwei", 1, "\t3-6 ", "\t3-6"},
        {"chandi", 7, " 玄武岩 ", "玄武岩"},
        {"huayandanhao", 3, " 2015015", "2015015"},
        {"zhibiao", -1, " 张 ", "张"},
        {"nian", -1, " 2026 ", "2026"},
        // left as they are
        {"shuoming", -1, "  备注 ", "  备注 "},
        {"Check3", 4, "1", "1"},
    };
    // Each case starts from a fresh baseline, so only one field differs from it and no case can
    // change another.
    for (const Case &c : cases) {
        auto v = designRecord();
        const int at = boundIndexOf(c.control, c.index);
        ASSERT_GE(at, 0) << c.control << c.index;
        v[at] = c.input;
        NormaliseResult r = normaliseRecord(v);
        EXPECT_EQ(r.failure, 0);
        EXPECT_EQ(r.texts[at], c.expected) << c.control << "(" << c.index << ") from \"" << c.input << "\"";
    }
}

// A ticked Check2 writes "停用" over the bin's 6号20 value, here "34"; "停用" in a bin whose box is
// clear reads as 0.
TEST(Normalise, StoppedBinsReadTheirStopBox)
{
    auto v = designRecord();
    v[boundIndexOf("Text20", 3)] = "34";
    v[boundIndexOf("Check2", 3)] = "1";
    v[boundIndexOf("Text20", 4)] = "停用";
    v[boundIndexOf("Check2", 4)] = "0";
    NormaliseResult r = normaliseRecord(v);
    EXPECT_EQ(r.texts[boundIndexOf("Text20", 3)], "停用");
    EXPECT_EQ(r.texts[boundIndexOf("Text20", 4)], "0");
    EXPECT_EQ(r.texts[boundIndexOf("Check2", 3)], "1"); // the box itself is not rewritten

    // When the stopped array is passed it replaces the boxes: index 6 stops bin 7, and bin 3 keeps
    // "34" although its box is ticked.
    std::array<bool, 7> stopped{};
    stopped[6] = true;
    r = normaliseRecord(v, stopped);
    EXPECT_EQ(r.texts[boundIndexOf("Text20", 7)], "停用");
    EXPECT_EQ(r.texts[boundIndexOf("Text20", 3)], "34");
}

// Fields are rewritten in bound order until one fails: 1e999 overflows a double, so the run stops
// there with kErrOverflow and that field's index. Fields before it are rewritten, and it and every
// later field keep their input.
TEST(Normalise, NumberBeyondDoubleRangeStopsTheRunAtThatField)
{
    auto v = designRecord();
    v[boundIndexOf("fuhefeimingcheng")] = " AC-13 ";
    v[boundIndexOf("Text2", 7)] = "1e999";
    v[boundIndexOf("Text3", 7)] = "35.0";
    v[boundIndexOf("mubiao", 1)] = "12.35";
    NormaliseResult r = normaliseRecord(v);
    EXPECT_EQ(r.failure, kErrOverflow);
    EXPECT_EQ(r.failedField, boundIndexOf("Text2", 7));
    EXPECT_EQ(r.texts[boundIndexOf("fuhefeimingcheng")], "AC-13"); // before it: rewritten
    EXPECT_EQ(r.texts[boundIndexOf("Text1", 7)], "1");
    EXPECT_EQ(r.texts[boundIndexOf("Text2", 7)], "1e999"); // it and after: as they were
    EXPECT_EQ(r.texts[boundIndexOf("Text3", 7)], "35.0");
    EXPECT_EQ(r.texts[boundIndexOf("mubiao", 1)], "12.35");
}

// A second pass over a normalised record must change nothing, so what is saved reads back the
// same.
TEST(Normalise, CanonicalRecordIsAFixedPoint)
{
    auto v = designRecord();
    v[boundIndexOf("yue")] = " 3";
    v[boundIndexOf("jiage", 1)] = "0.4";
    v[boundIndexOf("mubiao", 2)] = "7";
    v[boundIndexOf("Text20", 2)] = "12.50";
    v[boundIndexOf("Check2", 5)] = "1";
    auto once = normaliseRecord(v).texts;
    EXPECT_EQ(normaliseRecord(once).texts, once);
}
