// The calculation of the recipe shown, on the main window: Command1_Click
// reads the sheet's controls, computes blend, cost, ratios and the deviation
// score, and writes the labels and colours; it runs on every refresh.
#include "../support/offscreen_bench.h"
#include "platform/files.h"
#include "shell/form1.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace kx;

namespace {

// Two recipes that differ in their blends, ratios, score and colours, so that
// alternating between them rewrites the labels and colours every time.
void fill(Form1 &f, int variant)
{
    static const double rows[15][6] = {
        {100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100},
        {100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100}, {92, 100, 100, 90, 100, 95},
        {70, 100, 100, 76, 92, 84},     {30, 100, 100, 60, 80, 70},     {4, 90, 100, 34, 62, 48},
        {2, 68, 100, 20, 48, 34},       {1, 48, 100, 13, 36, 24.5},     {1, 33, 100, 9, 26, 17.5},
        {1, 22, 98, 7, 18, 12.5},       {1, 14, 95, 5, 14, 9.5},        {0.5, 8, 85, 4, 7, 6},
    };
    auto set = [&f](const QString &name, int index, const QString &text) {
        setBoxText(f.control(name, index), text);
    };
    for (int r = 1; r <= 15; ++r) {
        const QString row = QStringLiteral("Text%1").arg(r);
        const auto &v = rows[r - 1];
        set(row, 1, QString::number(variant ? v[0] * 0.8 : v[0]));
        set(row, 2, QString::number(v[1]));
        for (int j = 3; j <= 6; ++j)
            set(row, j, QString::number(v[1] * (0.1 * j)));
        set(row, 7, QString::number(v[2]));
        set(row, 11, QString::number(v[3]));
        set(row, 12, QString::number(v[4]));
        set(QStringLiteral("mubiao"), r, QString::number(v[5]));
    }
    const char *q[2][7] = {{"60", "35", "", "", "停用", "停用", "5"}, {"40", "30", "10", "10", "5", "停用", "5"}};
    for (int i = 1; i <= 7; ++i) {
        set(QStringLiteral("Text20"), i, QString::fromUtf8(q[variant][i - 1]));
        set(QStringLiteral("jiage"), i, QString::number(50 + 5 * i));
    }
    set(QStringLiteral("youshibi"), -1, QStringLiteral("4.5"));
    set(QStringLiteral("kuangliaosunhao"), -1, QStringLiteral("1"));
    set(QStringLiteral("liqingsunhao"), -1, QStringLiteral("0.5"));
    set(QStringLiteral("liqingjiage"), -1, QStringLiteral("4199"));
    set(QStringLiteral("Combo1"), -1, QStringLiteral("3"));
    for (size_t i = 0; i < f.sheet().boundControls().size(); ++i)
        if (QLabel *l = f.sheet().viewLabels()[i])
            l->setText(boxText(f.sheet().boundControls()[i]));
}

// The window, made once the application exists and gone before it ends.
Form1 *window = nullptr;

// The same recipe again: nothing on the sheet changes.
void BM_Command1SameRecipe(benchmark::State &state)
{
    Form1 &f = *window;
    fill(f, 0);
    f.Command1_Click();
    for (auto _ : state)
        f.Command1_Click();
}
BENCHMARK(BM_Command1SameRecipe)->Unit(benchmark::kMicrosecond);

// Every run shows the other recipe: its labels and colours all change.
void BM_Command1NewRecipe(benchmark::State &state)
{
    Form1 &f = *window;
    int k = 0;
    fill(f, k);
    f.Command1_Click();
    for (auto _ : state) {
        state.PauseTiming();
        k = 1 - k;
        fill(f, k);
        state.ResumeTiming();
        f.Command1_Click();
    }
}
BENCHMARK(BM_Command1NewRecipe)->Unit(benchmark::kMicrosecond);

// The score of the recipe shown, read from the controls.
void BM_ScoreOfTheSheet(benchmark::State &state)
{
    Form1 &f = *window;
    fill(f, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.jisuanwucha());
}
BENCHMARK(BM_ScoreOfTheSheet)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return kxbench::runOffscreen(argc, argv, [] {
        const kxbench::TempProgramFolder folder("window"); // an empty one
        Form1 f;
        window = &f;
        benchmark::RunSpecifiedBenchmarks();
        window = nullptr;
    });
}
