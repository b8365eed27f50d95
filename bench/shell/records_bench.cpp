// The main window's record handlers end to end on generated tables of 10,000
// and 100,000 recipes: save, delete, the queries, the start-up work and one
// tick of each timer. Every box is answered Yes, and the busy pauses end
// after one turn, so the figures are the work itself.
#include "../support/offscreen_bench.h"
#include "platform/busy.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "shell/form1.h"
#include "store/columns.h"
#include "store/recordset.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

using namespace kx;

namespace {

class YesDialogs : public Dialogs {
public:
    QString answer = QStringLiteral("13");
    bool yesNo(const QString &) override { return true; }
    void message(const QString &) override {}
    void exclamation(const QString &, const QString &) override {}
    std::optional<QString> input(const QString &, const QString &) override { return answer; }
    std::optional<QString> openFileName(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> saveFileName(const QString &, const QString &) override { return std::nullopt; }
    void beep() override {}
};

const char *const kTypes[] = {"AC-5", "AC-10", "AC-13", " AC-13", "AC-16", "AC-20", "SMA-13", "SMA-16", "OGFC-13"};

std::vector<std::pair<std::string, std::string>> makeRow(long i)
{
    std::vector<std::pair<std::string, std::string>> row;
    for (const auto &c : boundColumns()) {
        std::string v;
        if (c.control == "Check2" || c.control == "Check3")
            v = "0";
        else if (c.control == "fuhefeimingcheng")
            v = kTypes[i % std::size(kTypes)];
        else if (c.control == "peifangbianhao")
            v = std::to_string(i + 1);
        else if (c.control == "nian")
            v = std::to_string(2000 + (i * 7) % 27);
        else if (c.control == "yue")
            v = std::to_string(10 + (i * 5) % 3);
        else if (c.control == "ri")
            v = std::to_string(10 + (i * 11) % 18);
        else if (c.control == "Combo1")
            v = "3";
        else if (c.control == "mubiao")
            v = std::to_string((i * 13 + c.index) % 100) + ".5";
        else if (c.control == "shuoming" || c.control == "zhibiao" || c.control == "chandi" ||
                 c.control == "huayandanhao" || c.control == "cang" || c.control == "shaikongfanwei")
            v = "x";
        else if (c.control == "jiage" || c.control == "liqingjiage")
            v = "120";
        else if (c.control == "youshibi" || c.control == "kuangliaosunhao" || c.control == "liqingsunhao")
            v = "4.5";
        else
            v = std::to_string((i * 31 + c.index) % 100);
        row.emplace_back(c.column, std::move(v));
    }
    return row;
}

// A program folder per table size, with its database; kept for the run.
std::string programFolderFor(long rows)
{
    static std::map<long, std::unique_ptr<kxbench::TempProgramFolder>> folders;
    auto &f = folders[rows];
    if (!f) {
        f = std::make_unique<kxbench::TempProgramFolder>("records_" + std::to_string(rows));
        const auto &dir = f->path();
        std::filesystem::create_directories(dir / "数据库");
        auto db = RecipeDatabase::create((dir / "数据库" / "沥青配方表").string());
        db->transaction([&] {
            for (long i = 0; i < rows; ++i)
                db->insertRow(makeRow(i));
        });
    }
    return f->path().string();
}

// A shown window on the table, after its start-up work; timers stopped so
// that only the measured handlers run.
struct Bench {
    YesDialogs dialogs;
    std::unique_ptr<Form1> form;
    explicit Bench(long rows)
    {
        setDialogs(&dialogs);
        setProgramFolder(programFolderFor(rows));
        double t = 0;
        setTimeOfDayClock([t]() mutable { return t += 1; }); // a pause ends after one turn
        form = std::make_unique<Form1>();
        form->endProgram = [] {};
        form->show();
        QApplication::processEvents();
        QApplication::processEvents();
        stopTimers();
        form->Timer1_Timer();
        form->Timer4_Timer();
        form->Timer4_Timer();
    }
    ~Bench()
    {
        stopTimers();
        form->hide();
        form.reset();
        setTimeOfDayClock({});
        setDialogs(nullptr);
    }
    void stopTimers()
    {
        for (const char *t : {"Timer1", "Timer2", "Timer3", "Timer4"})
            form->timer(QString::fromLatin1(t))->stop();
    }
};

void sizes(benchmark::internal::Benchmark *b) { b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }

// Modify the recipe shown and save it: normalise, write, numbering and type
// menu, date order, find the row again by its 12 texts and show it.
void BM_WindowSave(benchmark::State &state)
{
    Bench b(state.range(0));
    Form1 &f = *b.form;
    static int n = 0; // kept across repetitions: every save writes a new text
    for (auto _ : state) {
        state.PauseTiming();
        f.bianji_Click(3);
        b.stopTimers();
        setBoxText(f.control(QStringLiteral("zhibiao")), QString::number(++n));
        state.ResumeTiming();
        f.baocun_Click();
    }
}
BENCHMARK(BM_WindowSave)->Apply(sizes);

// Delete the recipe shown: numbering, date order, the same position again.
// The recipe is put back outside the timing, so that every repetition
// deletes from a table of the same size, as the later benchmarks find it.
void BM_WindowDelete(benchmark::State &state)
{
    Bench b(state.range(0));
    Form1 &f = *b.form;
    for (auto _ : state) {
        state.PauseTiming();
        const RowTexts shown = f.data1()->recordset().current();
        state.ResumeTiming();
        f.bianji_Click(5);
        state.PauseTiming();
        std::vector<std::pair<std::string, std::string>> values;
        for (size_t i = 0; i < shown.size(); ++i)
            values.emplace_back(recipeColumns()[i], shown[i]);
        f.data1()->database()->insertRow(values);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowDelete)->Apply(sizes);

void BM_WindowQueryByNumber(benchmark::State &state)
{
    Bench b(state.range(0));
    Form1 &f = *b.form;
    static int n = 0; // kept across repetitions: each one asks a new text
    for (auto _ : state) {
        b.dialogs.answer = QString::number(10 + (++n % 80)); // a new text each time: every row is written
        f.chakanbianhao_Click();
    }
}
BENCHMARK(BM_WindowQueryByNumber)->Apply(sizes);

void BM_WindowQueryByListedType(benchmark::State &state)
{
    Bench b(state.range(0));
    Form1 &f = *b.form;
    static int n = 0; // kept across repetitions: each one asks the other type
    for (auto _ : state)
        f.chakanmingcheng_Click(2 + (++n % 2)); // alternating types: every row is written
}
BENCHMARK(BM_WindowQueryByListedType)->Apply(sizes);

void BM_WindowStartupWork(benchmark::State &state)
{
    Bench b(state.range(0));
    Form1 &f = *b.form;
    for (auto _ : state) {
        f.kaishi_biaozhi = QStringLiteral("开始");
        f.xinghao_mingcheng.clear();
        f.xinghao_fanwei.clear();
        f.chengxukaishi();
    }
}
BENCHMARK(BM_WindowStartupWork)->Apply(sizes);

void BM_Timer1Tick(benchmark::State &state)
{
    Bench b(10000);
    for (auto _ : state)
        b.form->Timer1_Timer();
}
BENCHMARK(BM_Timer1Tick)->Unit(benchmark::kMicrosecond);

// A watcher tick that finds no change (the detail panel as a finished
// hot-bin analysis leaves it).
void BM_Timer4TickUnchanged(benchmark::State &state)
{
    Bench b(10000);
    Form1 &f = *b.form;
    const auto label = [&](const char *name, int i) { return f.ctl<QLabel>(QString::fromLatin1(name), i); };
    for (int i = 1; i <= 7; ++i) {
        if (i <= 6) {
            label("xiangxi_cang", i)->setText(boxText(f.control(QStringLiteral("cang"), i)));
            label("xiangxi_shaikongfanwei", i)->setText(boxText(f.control(QStringLiteral("shaikongfanwei"), i)));
        }
        label("xiangxi_Text20", i)->setText(boxText(f.control(QStringLiteral("Text20"), i)));
        label("xiangxi_shaipeihebi", i)->setText(label("Lab_shaipeihebi", i)->text());
    }
    for (auto _ : state)
        f.Timer4_Timer();
}
BENCHMARK(BM_Timer4TickUnchanged)->Unit(benchmark::kMicrosecond);

// A watcher tick that finds a change and runs the full refresh as far as it exists.
void BM_Timer4TickWithRefresh(benchmark::State &state)
{
    Bench b(10000);
    Form1 &f = *b.form;
    int n = 0;
    for (auto _ : state) {
        setBoxText(f.control(QStringLiteral("zhibiao")), QString::number(++n));
        f.Timer4_Timer();
    }
}
BENCHMARK(BM_Timer4TickWithRefresh)->Unit(benchmark::kMicrosecond);

// One delete-all tick on the large table.
void BM_DeleteAllTick(benchmark::State &state)
{
    Bench b(100000);
    Form1 &f = *b.form;
    f.bianji_Click(6);
    f.timer(QStringLiteral("Timer3"))->stop();
    f.timer(QStringLiteral("Timer3"))->start(3600 * 1000);
    for (auto _ : state)
        f.Timer3_Timer();
    f.stopDeleteAll();
}
BENCHMARK(BM_DeleteAllTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char **argv) { return kxbench::runOffscreen(argc, argv); }
