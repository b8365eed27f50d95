#pragma once
// Puts a report sheet on paper: cells with their merges, back colours, fonts,
// alignment and borders, scaled to the page width where the sheet asks for
// it, centred across the page, rows running on to further pages.
#include "print/report_file.h"
#include "print/report_sheet.h"

#include <QSizeF>
#include <QStringList>

#include <functional>

class QPainter;
class QPrinter;

namespace kx::print {

// A cell's text laid out for its box. Lines break at the text's own line
// breaks, at spaces and between two Chinese characters, never inside a word or
// a number; `scale` (at most 1) is the least shrink at which every line fits
// the width and all lines together the height. `width` measures a text at
// full size, `lineHeight` is one line's height at full size.
struct FittedText {
    double scale = 1;
    QStringList lines;
};
FittedText fitText(const QString &text, QSizeF box, double lineHeight,
                   const std::function<double(const QString &)> &width);

// The sheet's margins and paper (A4) on the printer.
void applyPageSettings(QPrinter &printer, const ReportSheet &sheet);

// Prints on an already set-up printer; `shown` gives each cell's text.
// False when the printer could not be started.
bool printSheet(QPrinter &printer, const ReportSheet &sheet, const ShownText &shown);

// The pages of printSheet on any painter: `pageSize` is the printable area in
// device pixels at `resolution` dots per inch, `newPage` moves the painter on
// to the next page.
void paintPages(QPainter &p, QSizeF pageSize, int resolution, const std::function<void()> &newPage,
                const ReportSheet &sheet, const ShownText &shown);

} // namespace kx::print
