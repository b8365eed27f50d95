/*
 * Runs each cell's JavaScript through one engine, caching the value per cell for the current pass.
 * A cell's script can call cell(column, row), which comes back into run and so evaluates other
 * scripts recursively. Only the outermost run arms the watchdog, so scripts called from it share
 * its time limit, and every outermost run takes its limit from what is left of the pass's budget.
 * The watchdog thread interrupts the engine when a deadline passes.
 */
#include "print/cell_scripts.h"

#include <QJSEngine>
#include <QJSValue>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kx::print {

// Interrupts the engine when a script runs past its time; the engine can
// only be stopped from another thread.
class CellScripts::Watchdog {
public:
    explicit Watchdog(QJSEngine *engine) : engine_(engine), thread_([this] { loop(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void arm(int ms)
    {
        {
            std::lock_guard lock(m_);
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            armed_ = true;
        }
        cv_.notify_all();
    }
    void disarm()
    {
        std::lock_guard lock(m_);
        armed_ = false;
    }

private:
    void loop()
    {
        std::unique_lock lock(m_);
        // disarm() does not wake the thread: after a wait that had a deadline ends, it re-checks
        // armed_ and the clock, so a disarmed or re-armed deadline does not interrupt a later
        // script.
        while (!quit_) {
            if (!armed_) {
                cv_.wait(lock);
            } else if (cv_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                       std::chrono::steady_clock::now() >= deadline_) {
                // Interrupting is the engine's one call made from another thread; the evaluation
                // in progress then ends with an error value.
                engine_->setInterrupted(true);
                armed_ = false;
            }
        }
    }

    QJSEngine *engine_;
    std::mutex m_;
    std::condition_variable cv_;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// The engine with the one function scripts get: cell(column, row).
class CellScripts::Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(CellScripts *owner) : owner_(owner)
    {
        js.globalObject().setProperty(QStringLiteral("__sheet"), js.newQObject(this));
        // Scripts see a plain cell function; the wrapper forwards to the invokable method of this
        // object through the global __sheet.
        js.evaluate(QStringLiteral("function cell(c, r) { return __sheet.cell(c, r); }"));
    }
    Q_INVOKABLE QString cell(int col, int row)
    {
        // Past 64 nested calls, or outside an evaluation, a reference gives an empty text instead
        // of recursing further.
        if (!owner_->sheet_ || depth_ > 64)
            return {};
        ++depth_;
        // depth_ is non-zero here, so the inner run starts no new limit and counts against the
        // outer script's time.
        const std::string v = owner_->run(*owner_->sheet_, col, row, depth_);
        --depth_;
        return QString::fromStdString(v);
    }
    QJSEngine js;
    int depth_ = 0;

private:
    CellScripts *owner_;
};

CellScripts::CellScripts(int limitMs, int budgetMs)
    : limitMs_(limitMs), budgetMs_(budgetMs), engine_(std::make_unique<Engine>(this))
{
    // Keeps the JavaScript garbage collector from deleting the engine object, which CellScripts
    // owns through a unique_ptr.
    QJSEngine::setObjectOwnership(engine_.get(), QJSEngine::CppOwnership);
    watchdog_ = std::make_unique<Watchdog>(&engine_->js);
}

CellScripts::~CellScripts()
{
    // Members are destroyed in reverse order, which would delete the engine first; resetting the
    // watchdog here joins its thread while the engine it may interrupt still exists.
    watchdog_.reset();
}

void CellScripts::evaluate(const ReportSheet &sheet)
{
    values_.clear();
    sheet_ = &sheet;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs_);
    // Cells run row by row, left to right; a cell already worked out through a reference keeps its
    // cached value and is not run again.
    for (int r = 1; r <= sheet.rows(); ++r)
        for (int c = 1; c <= sheet.columns(); ++c)
            if (!sheet.cell(c, r).script.empty())
                run(sheet, c, r, 0);
    sheet_ = nullptr;
    running_.clear();
}

std::string CellScripts::run(const ReportSheet &sheet, int col, int row, int depth)
{
    const Cell &cell = sheet.cell(col, row);
    // Cells without a script give their own text and are not cached.
    if (cell.script.empty())
        return cell.text;
    const auto key = std::make_pair(col, row);
    if (auto it = values_.find(key); it != values_.end())
        return it->second;
    // The cycle's error text is only returned to the caller; the cell in the cycle caches the
    // value of its own outer run.
    if (running_[key]) // a script that needs its own value
        return std::string(kErrorPrefix) + "循环引用";
    std::string out;
    if (depth == 0) {
        // Each script gets its own limit, or what is left of the budget.
        using namespace std::chrono;
        // With a 1000 ms limit and a 2000 ms budget, a first script that used 1500 ms leaves the
        // next one 500 ms; a cell reached after that gets the timeout text without running.
        const auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now()).count();
        if (left <= 0) {
            values_[key] = kTimeout;
            return kTimeout;
        }
        engine_->js.setInterrupted(false);
        watchdog_->arm(int(std::min<long long>(limitMs_, left)));
    }
    running_[key] = true;
    const QJSValue v = engine_->js.evaluate(QString::fromStdString(cell.script));
    if (depth == 0)
        watchdog_->disarm();
    // The interrupt is checked before errors because an interrupted evaluation also comes back as
    // an error value.
    if (engine_->js.isInterrupted()) {
        out = kTimeout;
    } else if (v.isError()) {
        out = std::string(kErrorPrefix) + v.toString().toStdString();
    } else if (v.isUndefined() || v.isNull()) {
        out.clear();
    } else {
        out = v.toString().toStdString();
    }
    if (depth == 0)
        engine_->js.setInterrupted(false);
    running_[key] = false;
    values_[key] = out;
    return out;
}

std::string CellScripts::shown(const ReportSheet &sheet, int col, int row) const
{
    // Only values from the last evaluate are shown; any other cell falls back to its own text.
    if (auto it = values_.find({col, row}); it != values_.end())
        return it->second;
    return sheet.cell(col, row).text;
}

} // namespace kx::print

#include "cell_scripts.moc"
