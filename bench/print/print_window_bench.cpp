// The plain print command on the main window, offscreen: the recipe read
// from the sheet and laid out in the print window.
#include "../support/offscreen_bench.h"
#include "platform/files.h"
#include "print/print_window.h"
#include "shell/form1.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_PlainPrintCommand(benchmark::State &state)
{
    QTemporaryDir dir;
    kx::setProgramFolder(dir.path().toStdString());
    kx::Form1 f;
    f.dayin1_Click(0); // the window exists from here on, as after a first print
    for (auto _ : state)
        f.dayin1_Click(0);
    f.endProgram = [] {};
    f.Form_Unload();
}
BENCHMARK(BM_PlainPrintCommand)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return kxbench::runOffscreen(argc, argv); }
