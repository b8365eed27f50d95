// Laying out the recipe report and filling a template copy.
#include "print/recipe_report.h"
#include "print/templates.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Fills every cell with distinct numbers that fall as the row goes down. For example, row s = 14
// gives lower "6", upper "30", target "11", blend "10.5" and bin 7 passing "10".
kx::print::RecipeTexts recipe()
{
    kx::print::RecipeTexts t;
    t.type = "AC-13";
    t.number = "2026-017";
    for (int s = 0; s < 15; ++s) {
        for (int i = 0; i < 7; ++i)
            t.passing[s][i] = std::to_string(100 - s * 6 - i);
        t.lower[s] = std::to_string(90 - s * 6);
        t.upper[s] = std::to_string(100 - s * 5);
        t.target[s] = std::to_string(95 - s * 6);
        t.blend[s] = std::to_string(94 - s * 6) + ".5";
    }
    for (int i = 0; i < 7; ++i)
        t.proportion[i] = std::to_string(10 + i);
    t.year = "2026";
    return t;
}

void BM_LayOutReport(benchmark::State &state)
{
    const auto t = recipe();
    // One sheet is reused across repetitions, so each layout goes into the same sheet.
    kx::print::ReportSheet sheet(30, 100);
    for (auto _ : state) {
        kx::print::layOutRecipeReport(sheet, t);
        // Reading a cell after the layout keeps its result from being discarded.
        benchmark::DoNotOptimize(sheet.cell(1, 1).text.data());
    }
}
BENCHMARK(BM_LayOutReport)->Unit(benchmark::kMillisecond);

void BM_FillTemplateCopy(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string tpl = dir.path().toStdString() + "/生产级配.xlsx";
    const std::string copy = dir.path().toStdString() + "/copy.xlsx";
    // The template is written once, before the loop, so the timing covers building the cell lists
    // and filling the copy.
    kx::print::writeTemplate(kx::print::TemplateKind::Production, tpl);
    const auto t = recipe();
    for (auto _ : state) {
        // The copy is made anew each time, as the command makes it.
        const auto cells = kx::print::templateCells(t, kx::print::TemplateKind::Production);
        const auto results = kx::print::templateResults(t);
        // A fill that returns any error marks the benchmark as skipped.
        if (kx::print::fillTemplateCopy(tpl, copy, cells, results) != kx::print::FillError::None)
            state.SkipWithError("fill failed");
    }
}
BENCHMARK(BM_FillTemplateCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
