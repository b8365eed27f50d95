#pragma once
// Puts a report sheet on paper: cells with their merges, back colours, fonts,
// alignment and borders, scaled to the page width where the sheet asks for
// it, centred across the page, rows running on to further pages.
#include "print/report_file.h"
#include "print/report_sheet.h"

class QPrinter;

namespace kx::print {

// The sheet's margins and paper (A4) on the printer.
void applyPageSettings(QPrinter &printer, const ReportSheet &sheet);

// Prints on an already set-up printer; `shown` gives each cell's text.
// False when the printer could not be started.
bool printSheet(QPrinter &printer, const ReportSheet &sheet, const ShownText &shown);

} // namespace kx::print
