#pragma once
// Cell scripts: a cell with a script shows the script's value. Scripts are
// JavaScript (Qt's engine); `cell(column, row)` gives the text another cell
// shows. An error shows as text in the cell; a script that runs past the time
// limit is stopped and says so. One evaluation of the sheet has a budget for
// all its scripts together: the scripts left when it is spent say so too,
// without running.
#include "print/report_sheet.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace kx::print {

class CellScripts {
public:
    // Texts shown for a script that failed or ran too long.
    static constexpr const char *kErrorPrefix = "#脚本错误: ";
    static constexpr const char *kTimeout = "#脚本超时";

    explicit CellScripts(int limitMs = 1000, int budgetMs = 2000);
    ~CellScripts();
    CellScripts(const CellScripts &) = delete;
    CellScripts &operator=(const CellScripts &) = delete;

    // Works out every script of the sheet anew.
    void evaluate(const ReportSheet &sheet);
    // The text the cell shows: its script's value, or its text.
    std::string shown(const ReportSheet &sheet, int col, int row) const;

private:
    class Watchdog;
    std::string run(const ReportSheet &sheet, int col, int row, int depth);

    int limitMs_;
    int budgetMs_;
    std::chrono::steady_clock::time_point deadline_;
    std::unique_ptr<Watchdog> watchdog_;
    std::map<std::pair<int, int>, std::string> values_;
    std::map<std::pair<int, int>, bool> running_;
    const ReportSheet *sheet_ = nullptr;
    class Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace kx::print
