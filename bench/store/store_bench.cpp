// Sorts, moves, queries, the numbering scan, finding a row again, saving and
// deleting, and the first open of a file of the previous version, on
// generated recipe tables of 10,000 and 100,000 rows. Each table is built
// once, in a temporary folder, and removed at the end.
#include "support/fixture_db.h"
#include "store/columns.h"
#include "store/normalise.h"
#include "store/queries.h"
#include "store/recordset.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <unistd.h>

using namespace kx;

namespace {

const char *const kTypes[] = {"AC-5",   "AC-10",  "AC-13",  " AC-13", "AC -13", "AC-16", "AC-20",
                              "AC-25",  "SMA-13", "SMA-16", "SMA-20", "ATB-25", "OGFC-13"};

// The folder of the generated tables, removed when the program ends.
struct BenchDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kx_bench_" + std::to_string(::getpid()));
    BenchDir() { std::filesystem::create_directories(path); }
    ~BenchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::filesystem::path benchDir()
{
    static const BenchDir dir;
    return dir.path;
}

// One generated recipe: realistic texts in every bound column.
std::vector<std::pair<std::string, std::string>> makeRow(long i, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> pct(0, 1000);
    std::vector<std::pair<std::string, std::string>> row;
    const auto &cols = boundColumns();
    row.reserve(cols.size());
    for (const auto &c : cols) {
        std::string v;
        if (c.control == "Check2" || c.control == "Check3")
            v = (i % 17 == 0 && c.index == 3) ? "1" : "0";
        else if (c.control == "Text20")
            v = (i % 17 == 0 && c.index == 3) ? "停用" : std::to_string(pct(rng) / 40);
        else if (c.control.rfind("Text", 0) == 0 || c.control == "mubiao")
            v = std::to_string(pct(rng) / 10) + "." + std::to_string(pct(rng) % 10);
        else if (c.control == "fuhefeimingcheng")
            v = kTypes[i % std::size(kTypes)];
        else if (c.control == "peifangbianhao")
            v = (i % 5 == 0) ? std::to_string(i / 100) + "-" + std::to_string(i % 100) : std::to_string(i + 1);
        else if (c.control == "nian")
            v = std::to_string(2000 + (i * 7) % 27);
        else if (c.control == "yue") {
            int m = 1 + (i * 5) % 12;
            v = m < 10 ? ((i % 3 == 0) ? " " : "0") + std::to_string(m) : std::to_string(m);
        } else if (c.control == "ri") {
            int d = 1 + (i * 11) % 28;
            v = d < 10 ? "0" + std::to_string(d) : std::to_string(d);
        } else if (c.control == "Combo1")
            v = "3";
        else if (c.control == "cang" || c.control == "shaikongfanwei")
            v = "5-10";
        else if (c.control == "chandi")
            v = "玄武岩";
        else if (c.control == "shuoming")
            v = "生成的配方 " + std::to_string(i);
        else
            v = std::to_string(pct(rng));
        row.emplace_back(c.column, std::move(v));
    }
    return row;
}

struct Table {
    std::string path;
    std::unique_ptr<RecipeDatabase> db;
    std::unique_ptr<Recordset> rs;
};

Table &table(long rows)
{
    static std::map<long, std::unique_ptr<Table>> tables;
    auto &slot = tables[rows];
    if (!slot) {
        slot = std::make_unique<Table>();
        slot->path = (benchDir() / ("recipes_" + std::to_string(rows))).string();
        {
            auto db = RecipeDatabase::create(slot->path);
            std::mt19937 rng(static_cast<unsigned>(rows));
            db->transaction([&] {
                for (long i = 0; i < rows; ++i)
                    db->insertRow(makeRow(i, rng));
            });
        }
        slot->db = RecipeDatabase::open(slot->path);
        slot->rs = std::make_unique<Recordset>(*slot->db);
        slot->rs->open(kSourceByDate);
    }
    return *slot;
}

std::vector<std::string> boundOf(const RowTexts &row)
{
    return std::vector<std::string>(row.begin(), row.begin() + kBoundColumnCount);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// --- Sorts and moves -------------------------------------------------------

void BM_RefreshSort(benchmark::State &state, int sort)
{
    Table &t = table(state.range(0));
    for (auto _ : state) {
        t.rs->open(sortSource(sort));
        benchmark::DoNotOptimize(t.rs->RecordCount());
    }
}
BENCHMARK_CAPTURE(BM_RefreshSort, by_type, kSortByType)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RefreshSort, by_number, kSortByNumber)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RefreshSort, by_date, kSortByDate)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RefreshSort, stored, kSortStored)->Apply(sizes);

void BM_MoveLast(benchmark::State &state)
{
    Table &t = table(state.range(0));
    t.rs->open(kSourceByDate);
    for (auto _ : state) {
        t.rs->MoveLast();
        benchmark::DoNotOptimize(t.rs->current().data());
    }
}
BENCHMARK(BM_MoveLast)->Apply(sizes);

// A move to a row anywhere in the set and every bound value of it taken out,
// as the sheet takes them.
void BM_MoveFillAll(benchmark::State &state)
{
    Table &t = table(state.range(0));
    t.rs->open(kSourceByDate);
    std::mt19937 rng(7);
    std::uniform_int_distribution<long> pos(0, t.rs->RecordCount() - 1);
    for (auto _ : state) {
        t.rs->moveTo(pos(rng));
        auto bound = boundOf(t.rs->current());
        benchmark::DoNotOptimize(bound.data());
    }
}
BENCHMARK(BM_MoveFillAll)->Apply(sizes);

// --- Queries -----------------------------------------------------------------

// One query as the menu runs it: the query columns of every row written, the
// filtered set opened in date order, its last row shown. The text changes
// from one run to the next, so every row is rewritten each time; with
// `repeat` the same text is asked again and no row needs writing.
void runQuery(benchmark::State &state, Table &t, QueryKind kind, const char *text, bool repeat = false)
{
    const std::string source = filteredSource(kind);
    const std::string other = std::string(text) + "x";
    long found = 0;
    int n = 0;
    writeQueryColumns(*t.db, kind, repeat ? text : other);
    for (auto _ : state) {
        const bool first = repeat || n++ % 2 == 0;
        writeQueryColumns(*t.db, kind, first ? text : other);
        t.rs->open(source);
        if (t.rs->RecordCount() > 0)
            t.rs->MoveLast();
        if (first)
            found = t.rs->RecordCount();
    }
    state.counters["rows_found"] = static_cast<double>(found);
}

void BM_Query(benchmark::State &state, QueryKind kind, const char *text, bool repeat = false)
{
    runQuery(state, table(state.range(0)), kind, text, repeat);
}
BENCHMARK_CAPTURE(BM_Query, number, QueryKind::Number, "13")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Query, listed_type, QueryKind::ListedType, "AC-1")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Query, custom_type, QueryKind::CustomType, "SMA")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Query, number_repeated, QueryKind::Number, "13", true)->Apply(sizes);

// --- Numbering, start-up, finding again --------------------------------------

void BM_Numbering(benchmark::State &state)
{
    Table &t = table(state.range(0));
    for (auto _ : state) {
        Numbering n = scanNumbering(*t.db);
        benchmark::DoNotOptimize(n.bianhaomax);
    }
}
BENCHMARK(BM_Numbering)->Apply(sizes);

// The start-up work on the table opened in its stored order: last row,
// numbering scan and type list, date order, last row.
void BM_StartupWork(benchmark::State &state)
{
    Table &t = table(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        t.rs->open(kRecipeTable);
        state.ResumeTiming();
        t.rs->MoveLast();
        Numbering n = scanNumbering(*t.db);
        t.rs->open(kSourceByDate);
        t.rs->MoveLast();
        benchmark::DoNotOptimize(n.types.size());
    }
}
BENCHMARK(BM_StartupWork)->Apply(sizes);

void BM_FindAgain(benchmark::State &state)
{
    Table &t = table(state.range(0));
    t.rs->open(kSourceByDate);
    t.rs->moveTo(t.rs->RecordCount() / 2);
    const RowIdentity id = rowIdentity(boundOf(t.rs->current()));
    for (auto _ : state) {
        auto pos = findRow(*t.db, *t.rs, id);
        benchmark::DoNotOptimize(pos);
    }
}
BENCHMARK(BM_FindAgain)->Apply(sizes);

// --- Save and delete -----------------------------------------------------------

// Save of a modified recipe: normalise, write, numbering scan, date order,
// find the saved row again by its 12 texts and show it.
void runSave(benchmark::State &state, Table &t)
{
    t.rs->open(kSourceByDate);
    t.rs->moveTo(t.rs->RecordCount() / 3);
    int n = 0;
    for (auto _ : state) {
        auto bound = boundOf(t.rs->current());
        bound[boundIndexOf("shuoming")] = "改过 " + std::to_string(++n);
        t.rs->Edit();
        bound = normaliseRecord(bound).texts;
        const RowIdentity id = rowIdentity(bound);
        t.rs->UpdateRecord(bound);
        Numbering num = scanNumbering(*t.db, &id);
        t.rs->open(kSourceByDate);
        auto pos = firstPosition(*t.rs, num.matching);
        if (pos)
            t.rs->moveTo(*pos);
        else
            t.rs->MoveLast();
        benchmark::DoNotOptimize(num.bianhaomax);
    }
}

void BM_Save(benchmark::State &state) { runSave(state, table(state.range(0))); }
BENCHMARK(BM_Save)->Apply(sizes);

// Save of a new recipe, a copy of one in the table, as the window saves it:
// normalise, insert (the key from the file's counter), numbering scan, date
// order, find it again. The new recipe goes outside the timing, so that every
// repetition adds to a table of the same size.
void BM_Add(benchmark::State &state)
{
    Table &t = table(state.range(0));
    t.rs->open(kSourceByDate);
    t.rs->moveTo(t.rs->RecordCount() / 3);
    const auto copied = boundOf(t.rs->current());
    for (auto _ : state) {
        t.rs->AddNew();
        const auto bound = normaliseRecord(copied).texts;
        const RowIdentity id = rowIdentity(bound);
        t.rs->UpdateRecord(bound);
        const int64_t key = t.rs->currentKey();
        Numbering num = scanNumbering(*t.db, &id);
        t.rs->open(kSourceByDate);
        auto pos = firstPosition(*t.rs, num.matching);
        if (pos)
            t.rs->moveTo(*pos);
        benchmark::DoNotOptimize(num.bianhaomax);
        state.PauseTiming();
        t.db->deleteRow(key);
        t.rs->open(kSourceByDate);
        t.rs->moveTo(t.rs->RecordCount() / 3);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Add)->Apply(sizes);

// Delete of one recipe as the window deletes it: the count of the recipes
// the file holds and the delete in one transaction, next row, numbering
// scan, date order, back to the same position. The row is put back outside
// the timing.
void BM_Delete(benchmark::State &state)
{
    Table &t = table(state.range(0));
    t.rs->open(kSourceByDate);
    for (auto _ : state) {
        state.PauseTiming();
        t.rs->open(kSourceByDate);
        t.rs->moveTo(t.rs->RecordCount() / 2);
        const RowTexts saved = t.rs->current();
        state.ResumeTiming();
        t.rs->deleteUnlessLast();
        t.rs->moveOffDeleted();
        const long at = t.rs->AbsolutePosition();
        Numbering num = scanNumbering(*t.db);
        t.rs->open(kSourceByDate);
        t.rs->moveToNearest(at, 1);
        benchmark::DoNotOptimize(num.bianhaomax);
        state.PauseTiming();
        std::vector<std::pair<std::string, std::string>> values;
        for (size_t i = 0; i < saved.size(); ++i)
            values.emplace_back(recipeColumns()[i], saved[i]);
        t.db->insertRow(values);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Delete)->Apply(sizes);

// --- The first open of a file of the previous version --------------------------

// The recipes of table(rows) in a file as the previous version kept them:
// 配方数据 without AUTOINCREMENT, with the program's indexes.
const std::string &previousVersionFile(long rows)
{
    static std::map<long, std::string> files;
    std::string &path = files[rows];
    if (path.empty()) {
        path = (benchDir() / ("previous_" + std::to_string(rows))).string();
        if (!test::makeEarlierDb(path, {}))
            throw Failure(kErrDatabase, "cannot make " + path);
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        const auto exec = [&](const std::string &sql) {
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                throw Failure(kErrDatabase, sqlite3_errmsg(db));
        };
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "ATTACH ?1 AS src", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, table(rows).path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        exec("BEGIN; INSERT INTO 配方数据 SELECT * FROM src.配方数据; "
             "INSERT OR REPLACE INTO 配方查询 SELECT * FROM src.配方查询");
        std::vector<std::string> indexes;
        sqlite3_prepare_v2(db, "SELECT sql FROM src.sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const auto &sql : indexes)
            exec(sql);
        exec("COMMIT; DETACH src");
        sqlite3_close(db);
    }
    return path;
}

// The open that gives 配方数据 AUTOINCREMENT, once per file: the lock, the
// backup beside the file and the rebuild of the table, in the file's journal
// mode (`journal`). Each repetition opens a fresh copy, made outside the timing.
void BM_OpenPreviousVersion(benchmark::State &state, const char *journal)
{
    static std::map<std::pair<long, std::string>, std::string> files;
    std::string &previous = files[{state.range(0), journal}];
    if (previous.empty()) {
        previous = previousVersionFile(state.range(0)) + "_" + journal;
        std::filesystem::copy_file(previousVersionFile(state.range(0)), previous);
        sqlite3 *db = nullptr;
        sqlite3_open(previous.c_str(), &db);
        sqlite3_exec(db, (std::string("PRAGMA journal_mode = ") + journal).c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const std::string path = (benchDir() / "opened").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(previous, path, std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        auto db = RecipeDatabase::open(path);
        benchmark::DoNotOptimize(db.get());
        state.PauseTiming();
        db.reset();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_OpenPreviousVersion, rollback_journal, "delete")->Apply(sizes);
BENCHMARK_CAPTURE(BM_OpenPreviousVersion, wal, "wal")->Apply(sizes);

// --- SQLite settings side by side ---------------------------------------------

// Connection settings that keep every committed recipe through a crash or a
// power loss (full syncs; WAL only with synchronous FULL), against SQLite's
// defaults and against what the program sets.
struct Setting {
    const char *name;
    const char *pragmas;
};
const Setting kSettings[] = {
    {"sqlite_defaults", "PRAGMA cache_size = -2000; PRAGMA temp_store = DEFAULT"},
    {"program", ""},
    {"truncate", "PRAGMA journal_mode = TRUNCATE"},
    {"persist", "PRAGMA journal_mode = PERSIST"},
    {"wal_full", "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL"},
};

// A copy of the 100,000-recipe table opened as the program opens it, with
// setting `k` on top.
Table &tableWith(int k)
{
    static std::map<int, std::unique_ptr<Table>> tables;
    auto &slot = tables[k];
    if (!slot) {
        slot = std::make_unique<Table>();
        slot->path = (benchDir() / (std::string("settings_") + kSettings[k].name)).string();
        std::filesystem::copy_file(table(100000).path, slot->path);
        slot->db = RecipeDatabase::open(slot->path);
        slot->db->exec(kSettings[k].pragmas);
        slot->rs = std::make_unique<Recordset>(*slot->db);
    }
    return *slot;
}

void BM_SettingsListedQuery(benchmark::State &state)
{
    state.SetLabel(kSettings[state.range(0)].name);
    runQuery(state, tableWith(static_cast<int>(state.range(0))), QueryKind::ListedType, "AC-1");
}
void BM_SettingsSave(benchmark::State &state)
{
    state.SetLabel(kSettings[state.range(0)].name);
    runSave(state, tableWith(static_cast<int>(state.range(0))));
}
void settings(benchmark::internal::Benchmark *b)
{
    for (size_t k = 0; k < std::size(kSettings); ++k)
        b->Arg(static_cast<long>(k));
    b->ArgName("setting")->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SettingsListedQuery)->Apply(settings);
BENCHMARK(BM_SettingsSave)->Apply(settings);

void BM_Normalise(benchmark::State &state)
{
    std::mt19937 rng(3);
    auto row = makeRow(17, rng);
    std::vector<std::string> bound;
    for (auto &[c, v] : row)
        bound.push_back(v);
    for (auto _ : state) {
        auto r = normaliseRecord(bound);
        benchmark::DoNotOptimize(r.texts.data());
    }
}
BENCHMARK(BM_Normalise);

} // namespace

BENCHMARK_MAIN();
