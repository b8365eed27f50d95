#pragma once
// Report files: the report's own format and spreadsheet workbooks (.xlsx).
//
// The report format is UTF-8 JSON (see README, "Report files"): a version, the
// counts, widths, heights, page settings, frozen panes, the current cell and
// selection, the merges, and every cell that differs from an empty one with
// its text, font, alignment, back colour, borders and script.
#include "print/report_sheet.h"

#include <functional>
#include <optional>
#include <string>

namespace kx::print {

enum class FileError {
    None,
    CannotRead,  // missing or unreadable
    TooLarge,    // larger than any report the program makes
    NotReport,   // damaged, truncated or not a report of ours
    CannotWrite, // the file could not be written; an earlier one stays
};

// The message that tells the user about a failure with `path`.
std::string fileErrorText(FileError error, const std::string &path);

// The largest file the program opens.
constexpr long long kMaxReportFileBytes = 32LL * 1024 * 1024;
// The largest column width or row height (pixels), font size (points) and
// page margin (tenths of a millimetre) that a file may set.
constexpr int kMaxPixels = 10000;
constexpr int kMaxFontSize = 409;
constexpr int kMaxMargin = 10000;

std::string reportToJson(const ReportSheet &sheet);
std::optional<ReportSheet> reportFromJson(const std::string &bytes);

// The text a cell shows (its script's value where it has one); writers of
// workbooks put this in the cell.
using ShownText = std::function<std::string(int col, int row)>;

// Writes beside `path` and renames over it, so that a failed save leaves an
// earlier file of that name whole.
FileError saveReport(const ReportSheet &sheet, const std::string &path);
// Writes the sheet as a workbook whose sheet and document title is `title`.
FileError saveWorkbook(const ReportSheet &sheet, const std::string &path, const std::string &title,
                       const ShownText &shown = {});
// Opens either kind, told apart by content. On failure `*error` says why.
std::optional<ReportSheet> openReport(const std::string &path, FileError *error);

// Reads the first sheet of a workbook held in memory.
std::optional<ReportSheet> workbookFromBytes(const std::string &bytes, FileError *error);

// Reads a whole file of at most `maxBytes`.
std::optional<std::string> readWholeFile(const std::string &path, long long maxBytes, FileError *error);

} // namespace kx::print
