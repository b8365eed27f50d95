#include "print/report_printer.h"

#include "print/report_model.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <vector>

namespace kx::print {

void applyPageSettings(QPrinter &printer, const ReportSheet &s)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(s.page.marginLeft / 10.0, s.page.marginTop / 10.0, s.page.marginRight / 10.0,
                                     s.page.marginBottom / 10.0),
                           QPageLayout::Millimeter);
}

bool printSheet(QPrinter &printer, const ReportSheet &s, const ShownText &shown)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // Sheet pixels are 1/96 inch; the scale puts them on the page.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    std::vector<double> x(s.columns() + 1, 0), h(s.rows() + 1, 0);
    for (int c = 1; c <= s.columns(); ++c)
        x[c] = x[c - 1] + s.columnWidth(c);
    for (int r = 1; r <= s.rows(); ++r)
        h[r] = s.rowHeight(r);
    double scale = printer.resolution() / 96.0;
    if (s.page.fitToWidth && x.back() * scale > page.width())
        scale = page.width() / x.back();
    const double offsetX = s.page.centreOnPage ? std::max(0.0, (page.width() - x.back() * scale) / 2) : 0.0;
    const double pageHeight = page.height() / scale;

    // Rows of each page.
    std::vector<int> firstRows{1};
    double used = 0;
    for (int r = 1; r <= s.rows(); ++r) {
        if (used + h[r] > pageHeight && used > 0) {
            firstRows.push_back(r);
            used = 0;
        }
        used += h[r];
    }
    firstRows.push_back(s.rows() + 1);

    // Row edges down the page being printed, from 0 at its first row.
    std::vector<double> y(s.rows() + 2, 0);
    for (std::size_t pg = 0; pg + 1 < firstRows.size(); ++pg) {
        if (pg > 0)
            printer.newPage();
        const int top = firstRows[pg], bottom = firstRows[pg + 1] - 1;
        y[top] = 0;
        for (int r = top; r <= bottom; ++r)
            y[r + 1] = y[r] + h[r];
        p.save();
        p.translate(offsetX, 0);
        p.scale(scale, scale);
        for (int r = top; r <= bottom; ++r)
            for (int c = 1; c <= s.columns(); ++c) {
                int c2 = c, r2 = r;
                if (auto m = s.mergeAt(c, r)) {
                    const bool origin = m->col1 == c && (m->row1 == r || r == top);
                    if (!origin)
                        continue;
                    c2 = m->col2;
                    r2 = std::min(m->row2, bottom);
                }
                const Cell &cell = s.cell(c, r);
                const QRectF rect(x[c - 1], y[r], x[c2] - x[c - 1], y[r2 + 1] - y[r]);
                if (cell.back)
                    p.fillRect(rect, bgrColour(*cell.back));
                const QString text = lineFeedText(shown(c, r));
                if (!text.isEmpty()) {
                    QFont f(QStringLiteral("宋体"));
                    f.setPixelSize(std::max(1, int(cell.fontSize * 96 / 72.0 + 0.5)));
                    f.setBold(cell.bold);
                    p.setFont(f);
                    p.setPen(Qt::black);
                    p.drawText(rect.adjusted(2, 1, -2, -1), int(cellAlignment(cell)) | Qt::TextWordWrap, text);
                }
                auto line = [&](int weight, QPointF a, QPointF b) {
                    if (weight <= 0)
                        return;
                    p.setPen(QPen(Qt::black, weight == 1 ? 0.8 : 2.0));
                    p.drawLine(a, b);
                };
                line(cell.borders[Left], rect.topLeft(), rect.bottomLeft());
                line(cell.borders[Top], rect.topLeft(), rect.topRight());
                line(cell.borders[Right], rect.topRight(), rect.bottomRight());
                line(cell.borders[Bottom], rect.bottomLeft(), rect.bottomRight());
            }
        p.restore();
    }
    return p.end();
}

} // namespace kx::print
