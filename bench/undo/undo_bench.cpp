// A recording tick of the undo history over a full sheet of values: with no
// change (the whole compare) and with a change in the last slot compared
// (the whole compare, then the take).
#include "undo/history.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace kx::undo;

struct Sheet : SheetValues {
    std::array<QString, kTextSlots> texts;
    std::array<int, kCheckSlots> checks{};
    QString text(int s) const override { return texts[s]; }
    int checkState(int s) const override { return checks[s]; }
    void setText(int s, const QString &t) override { texts[s] = t; }
    void setCheckState(int s, int v) override { checks[s] = v; }
};

int lastTextSlot() { return slotInfo(slotOf(Field::ri, 0, -1))->storage; }

Sheet filledSheet()
{
    Sheet sheet;
    for (int i = 0; i < kTextSlots; ++i)
        sheet.texts[i] = QString::number(10.0 + i * 0.7, 'f', 1);
    sheet.checks[3] = 1;
    return sheet;
}

void BM_RecordTickNoChange(benchmark::State &state)
{
    Sheet sheet = filledSheet();
    History history;
    int position = 0, newest = 0;
    history.act(kRecord, position, newest, sheet);
    for (auto _ : state) {
        history.act(kRecord, position, newest, sheet);
        benchmark::DoNotOptimize(position);
    }
    if (position != 1)
        state.SkipWithError("a step was recorded");
}
BENCHMARK(BM_RecordTickNoChange);

void BM_RecordTickWithChange(benchmark::State &state)
{
    Sheet sheet = filledSheet();
    History history;
    int position = 0, newest = 0;
    const int ri = lastTextSlot();
    sheet.texts[ri] = QStringLiteral("1");
    history.act(kRecord, position, newest, sheet);
    for (auto _ : state) {
        sheet.texts[ri] = QStringLiteral("2");
        history.act(kRecord, position, newest, sheet); // records snapshot 2
        position = newest = 1;                          // back to 1: the next tick records again
    }
}
BENCHMARK(BM_RecordTickWithChange);

} // namespace
