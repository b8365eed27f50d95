// The full refresh on the main window and the cost of an idle window. The
// window shows the starter database's newest recipe, the curve component is
// registered in a private registry, and the window's timers are stopped so
// that only the measured handlers run.
#include "../support/offscreen_bench.h"
#include "../../tests/curve/support/com_test_support.h"
#include "platform/files.h"
#include "shell/form1.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace kx;

namespace {

// The window, made once the application exists and gone before it ends.
Form1 *window = nullptr;

// One full refresh: normalisation, calculation, hot-bin analysis, four
// curves through the curve component and the drawing, then its paint.
void BM_FullRefresh(benchmark::State &state)
{
    Form1 &f = *window;
    for (auto _ : state) {
        f.Command2_Click();
        QApplication::processEvents(); // the chart's repaint
    }
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMicrosecond);

// What an idle window does every 100 ms: one tick of Timer1 and of Timer4,
// finding no change. Its share of one core is this time / 100 ms.
void BM_IdleTicks(benchmark::State &state)
{
    Form1 &f = *window;
    for (auto _ : state) {
        f.Timer1_Timer();
        f.Timer4_Timer();
    }
}
BENCHMARK(BM_IdleTicks)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    kxtest::useTemporaryRegistry();
    if (kxtest::runProgram(REGSVR32_PATH, {"/s", SPLINORA_PATH}) != 0)
        return 1;
    return kxbench::runOffscreen(argc, argv, [] {
        // A program folder with the starter database and the presets.
        const kxbench::TempProgramFolder folder("chart");
        const std::filesystem::path app = KX_PROGRAM_DIR;
        for (const char *data : {"数据库", "型号"})
            std::filesystem::copy(app / data, folder.path() / data, std::filesystem::copy_options::recursive);
        Form1 f;
        f.endProgram = [] {};
        f.show();
        QApplication::processEvents(); // the navigator opens after the first show
        QApplication::processEvents();
        for (const char *t : {"Timer1", "Timer3", "Timer4"})
            f.timer(QString::fromLatin1(t))->stop();
        f.Timer1_Timer(); // the start-up work
        for (int i = 0; i < 4; ++i)
            f.Timer4_Timer(); // until the sheet rests
        window = &f;
        benchmark::RunSpecifiedBenchmarks();
        window = nullptr;
        f.hide();
    });
}
