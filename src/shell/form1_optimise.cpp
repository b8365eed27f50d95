// The optimisation run on the window: `jisuanpeifang_Click` reads the sheet
// into the run's snapshot, shows the busy panel, runs the grid search or the
// solver path of src/optimise, writes the proportions back and restores the
// window on every way out.
#include "shell/form1.h"

#include "base/failure.h"
#include "calc/numtext.h"
#include "optimise/grid_search.h"
#include "optimise/lingo.h"
#include "platform/busy.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "shell/panels/busy_panel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <thread>

namespace kx {

namespace {

const QString kStop = QStringLiteral("停止");

// The run ended early (stop, solver failure, error): the window is restored
// and its message shown; nothing of the run follows.
struct RunEnded {};

} // namespace

class OptimiseRun {
public:
    explicit OptimiseRun(OptimiseHost &w) : w_(w), s_(w.runSheet()), panel_(w.runPanel()) {}

    void run();
    // The error path.
    [[noreturn]] void failed(int number) { endEarly(QStringLiteral("计算_出现错误!错误号:%1").arg(number)); }

private:
    // Pending events, the user's clicks and keys included (the stop button and
    // Esc get through here).
    void pump()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        w_.pumped();
    }

    // The three early ways out, in this order: method cleared, pointer,
    // panel, Timer1, then the message.
    [[noreturn]] void endEarly(const QString &message)
    {
        w_.setRunMethod({});
        w_.setBusyPointer(false);
        panel_.setVisible(false);
        w_.setStatusTimer(true);
        dialogs().message(message);
        throw RunEnded{};
    }

    void stopIfAsked()
    {
        if (w_.stopRequested())
            endEarly(QStringLiteral("配方计算被停止！"));
    }

    // One evaluation outside the search: score, pump, stop test.
    void evaluate(const Candidate &x)
    {
        int failure = 0;
        if (!pingjia_fangan(ctx_, x, &failure))
            throw Failure(failure, "the score cannot be computed");
        pump();
        stopIfAsked();
    }

    std::array<bool, kBinColumns> tickedNow() const
    {
        std::array<bool, kBinColumns> t{};
        for (int i = 0; i < kBinColumns; ++i)
            t[i] = s_.Check1[i + 1]->checkState() == Qt::Checked;
        return t;
    }

    std::array<std::string, kBinColumns> proportionsNow() const
    {
        std::array<std::string, kBinColumns> p;
        for (int i = 0; i < kBinColumns; ++i)
            p[i] = s_.Text20[i + 1]->text().toStdString();
        return p;
    }

    double wangge_sousuo();
    double lingo_qiujie();

    OptimiseHost &w_;
    RecipeSheet &s_;
    BusyPanel &panel_;
    RunContext ctx_;
    Candidate x_{}; // the candidate values the method leaves behind
    std::chrono::steady_clock::time_point t0_;
};

void OptimiseRun::run()
{
    // The sheet as the run starts, then its numbers normalised and any earlier stop request forgotten.
    readSnapshot(ctx_, s_.read());
    w_.normalise();
    w_.clearStopRequest();
    const std::array<bool, kBinColumns> ticked = tickedNow();
    // Busy: no status ticks, the hourglass, the panel shown.
    w_.setStatusTimer(false);
    w_.setBusyPointer(true);
    busyPause(0.1, [&] { panel_.setVisible(true); });
    // Fixed proportions, the free bins and their steps.
    setSelection(ctx_, ticked, proportionsNow());
    // Elapsed time is measured on a monotonic clock.
    t0_ = std::chrono::steady_clock::now();
    // Method and panel texts: only the grid search can be stopped.
    const bool solver = s_.Check5->isChecked();
    if (!solver) {
        w_.setRunMethod(QStringLiteral("旧版"));
        panel_.Label1_jisuan[0]->setText(QStringLiteral("正在计算，请等待...(按Esc键停止计算)"));
        panel_.Label1_jisuan[1]->setText(QStringLiteral("正在计算预计剩余时间..."));
        panel_.Command1_jisuan->setEnabled(true);
    } else {
        w_.setRunMethod(s_.Check4->isChecked() ? QStringLiteral("新版价格") : QStringLiteral("新版养分"));
        panel_.Label1_jisuan[0]->setText(QStringLiteral("正在计算，请等待..."));
        panel_.Label1_jisuan[1]->setText(QString());
        panel_.Command1_jisuan->setEnabled(false);
    }
    // Let the panel paint before the work starts.
    pump();
    // The search, when any bin is ticked, and the rounding fix of its sum.
    if (ctx_.n >= 1) {
        const double sum = solver ? lingo_qiujie() : wangge_sousuo();
        panel_.Label1_jisuan[1]->setText(QStringLiteral("计算完毕"));
        pump();
        if (sum != 100.0) {
            // The rounding fix: the first qualifying ticked bin takes the difference.
            const RoundingFix fix = roundingFix(proportionsNow(), tickedNow(), sum);
            for (int i = 0; i < kBinColumns; ++i)
                if (fix.qualifies[i])
                    evaluate(x_);
            if (fix.taker >= 0)
                setBoxText(s_.Text20[fix.taker + 1], QString::fromStdString(fix.newText));
        }
    }
    // Restore the window, normalise what was written back.
    w_.setBusyPointer(false);
    panel_.setVisible(false);
    w_.setStatusTimer(true);
    w_.normalise();
    // Without a ticked bin the score of the sheet as it stands is still evaluated.
    if (ctx_.n == 0)
        evaluate(x_);
    // The run ends: one status tick (the status line and an undo snapshot of the result), then a short pause.
    w_.setRunMethod({});
    w_.statusTick();
    busyPause(0.3);
}

double OptimiseRun::wangge_sousuo()
{
    // Negative fixed proportions would make the walk grow without a practical
    // bound (beyond 2^31 candidates) before the first stop test: refused.
    if (ctx_.fixedSum < 0.0f)
        endEarly(QStringLiteral("计算_出现错误!错误号:%1\n固定配合比之和小于0，无法计算配方。").arg(kErrInvalidCall));

    const std::uint64_t total = countCandidates(ctx_);
    QLabel *remaining = panel_.Label1_jisuan[1];
    const auto poll = [&](std::uint64_t evaluated) {
        pump();
        if (w_.stopRequested())
            return false;
        // The estimate at the last multiple of 2000 evaluated.
        const std::uint64_t c = evaluated - evaluated % 2000;
        if (c >= 2000) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
            const QString text = QString::fromStdString(shengyu_shijian(remainingSeconds(total, c, elapsed)));
            if (remaining->text() != text)
                remaining->setText(text);
        }
        return true;
    };
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const SearchResult result = evaluateCandidates(ctx_, threads, poll);
    if (result.end == SearchResult::End::Stopped)
        stopIfAsked();
    if (result.end == SearchResult::End::Failed)
        throw Failure(result.failure, "the score cannot be computed");
    // The last candidate's evaluation pumps and tests the stop request too.
    if (total > 0) {
        pump();
        stopIfAsked();
    }

    // Write-back.
    x_ = result.best;
    double sum = 0;
    int k = 0;
    for (int i = 0; i < kBinColumns; ++i) {
        if (ctx_.zidong_jisuan[i] != 0)
            setBoxText(s_.Text20[i + 1], QString::fromStdString(singleText(result.best[k++])));
        sum += val(s_.Text20[i + 1]->text().toStdString());
    }
    return sum;
}

double OptimiseRun::lingo_qiujie()
{
    LingoTables tables;
    tables.lingo_shuru = lingoInputs(s_.read(), tickedNow());
    LingoLibrary &lib = lingoLibraryAt(joinPath(programFolder(), "LINGD11.so"));
    if (!kx::lingo_qiujie(lib, programFolder(), tables, [&] { pump(); }))
        endEarly(QStringLiteral("Lingo计算模块出现错误！请联系作者处理或者使用旧版！"));
    double sum = 0;
    for (int i = 0; i < kBinColumns; ++i) {
        setBoxText(s_.Text20[i + 1], QString::fromStdString(lingoResultText(tables.lingo_jieguo[i])));
        sum += val(s_.Text20[i + 1]->text().toStdString());
    }
    return sum;
}

void Form1::jisuanpeifang_Click()
{
    // The run pumps events, so its menu item and button stay usable: a second
    // start inside a run is refused.
    if (optimising_)
        return;
    optimising_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{optimising_};
    OptimiseRun run(*this);
    try {
        run.run();
    } catch (const RunEnded &) {
    } catch (const std::exception &e) {
        // The error path: restore as the other early ways out, then the number.
        try {
            run.failed(errorNumberOf(e));
        } catch (const RunEnded &) {
        }
    }
}

void Form1::Command1_jisuan_Click()
{
    tingzhi = kStop;
}

bool Form1::stopRequested() const { return tingzhi == kStop; }

void Form1::setStatusTimer(bool on)
{
    if (on)
        Timer1->start();
    else
        Timer1->stop();
}

void Form1::setBusyPointer(bool busy)
{
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

} // namespace kx
