// A recording tick of the undo history on the main window, offscreen: the
// 222 controls read and compared with the current snapshot, with no change
// and with a change in the last value compared (then taken as a new step).
#include "../support/offscreen_bench.h"
#include "platform/files.h"
#include "shell/form1.h"
#include "shell/recipe_sheet.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace kx;

namespace {

Form1 *window = nullptr;

void fillSheet(RecipeSheet &s)
{
    int n = 0;
    for (QLineEdit *box : s.surface()->findChildren<QLineEdit *>())
        box->setText(QString::number(10.0 + 0.7 * n++, 'f', 1));
    s.ri->setText(QStringLiteral("1"));
}

void BM_WindowRecordTickNoChange(benchmark::State &state)
{
    Form1 &f = *window;
    f.chexiao_huifu_shuju(QStringLiteral("记录"));
    for (auto _ : state)
        f.chexiao_huifu_shuju(QStringLiteral("记录"));
    if (f.caozuo_weizhi != f.caozuo_zuida)
        state.SkipWithError("the history moved");
}
BENCHMARK(BM_WindowRecordTickNoChange);

void BM_WindowRecordTickWithChange(benchmark::State &state)
{
    Form1 &f = *window;
    RecipeSheet &s = f.sheet();
    f.caozuo_weizhi = f.caozuo_zuida = 0;
    s.ri->setText(QStringLiteral("1"));
    f.chexiao_huifu_shuju(QStringLiteral("记录")); // snapshot 1 holds "1"
    s.ri->setText(QStringLiteral("2"));
    for (auto _ : state) {
        f.chexiao_huifu_shuju(QStringLiteral("记录")); // snapshot 2 holds "2"
        f.caozuo_weizhi = f.caozuo_zuida = 1;        // as after an edit at 1: recorded again next time
    }
}
BENCHMARK(BM_WindowRecordTickWithChange);

} // namespace

int main(int argc, char **argv)
{
    return kxbench::runOffscreen(argc, argv, [] {
        const kxbench::TempProgramFolder folder("undo");
        Form1 f;
        fillSheet(f.sheet());
        f.nengfoubianji(true);
        window = &f;
        benchmark::RunSpecifiedBenchmarks();
        window = nullptr;
    });
}
