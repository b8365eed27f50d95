#include "print/report_printer.h"

#include "print/report_model.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <vector>

namespace kx::print {

namespace {

// Edges of consecutive sizes from 0: edges[i] is where place i + 1 begins.
std::vector<double> edgesOf(int count, const std::function<int(int)> &size)
{
    std::vector<double> e(count + 1, 0);
    for (int i = 1; i <= count; ++i)
        e[i] = e[i - 1] + size(i);
    return e;
}

// The first place of each page along one direction, and count + 1 at the end:
// as many places as fit into `room`, at least one on every page.
std::vector<int> pageStarts(const std::vector<double> &edges, double room)
{
    const int count = int(edges.size()) - 1;
    std::vector<int> starts{1};
    for (int i = 1; i <= count; ++i)
        if (i > starts.back() && edges[i] - edges[starts.back() - 1] > room * (1 + 1e-9))
            starts.push_back(i);
    starts.push_back(count + 1);
    return starts;
}

// Draws the text into the box; a text that does not fit is drawn smaller,
// never cut. Only what falls inside `part` shows (a merge split over pages
// draws its text on the pages it reaches).
void drawFitted(QPainter &p, const QRectF &box, const QRectF &part, int flags, const QString &text)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    double k = 1;
    QRectF need;
    for (int step = 0; step < 80; ++step) {
        const QRectF room(0, 0, box.width() / k, box.height() / k);
        need = p.boundingRect(room, flags, text);
        if (need.width() <= room.width() + 1e-6 && need.height() <= room.height() + 1e-6)
            break;
        k *= 0.95;
    }
    const QRectF drawn(box.left() + need.left() * k, box.top() + need.top() * k, need.width() * k, need.height() * k);
    if (!drawn.intersects(part))
        return;
    p.save();
    p.setClipRect(part);
    p.translate(box.topLeft());
    p.scale(k, k);
    p.drawText(QRectF(0, 0, box.width() / k, box.height() / k), flags, text);
    p.restore();
}

} // namespace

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
    const std::vector<double> x = edgesOf(s.columns(), [&](int c) { return s.columnWidth(c); });
    const std::vector<double> y = edgesOf(s.rows(), [&](int r) { return s.rowHeight(r); });
    double scale = printer.resolution() / 96.0;
    if (s.page.fitToWidth && x.back() * scale > page.width())
        scale = page.width() / x.back();
    // Rows run on to further pages down; columns that do not fit across run
    // on to further pages across, unless the sheet is scaled to the width.
    const std::vector<int> rowStarts = pageStarts(y, page.height() / scale);
    const std::vector<int> colStarts =
        s.page.fitToWidth ? std::vector<int>{1, s.columns() + 1} : pageStarts(x, page.width() / scale);

    bool first = true;
    for (std::size_t rp = 0; rp + 1 < rowStarts.size(); ++rp)
        for (std::size_t cp = 0; cp + 1 < colStarts.size(); ++cp) {
            if (!first)
                printer.newPage();
            first = false;
            const int top = rowStarts[rp], bottom = rowStarts[rp + 1] - 1;
            const int left = colStarts[cp], right = colStarts[cp + 1] - 1;
            const double width = x[right] - x[left - 1];
            const double offsetX = s.page.centreOnPage ? std::max(0.0, (page.width() - width * scale) / 2) : 0.0;
            // A rectangle of sheet edges in the page's own coordinates.
            auto place = [&](int c1, int r1, int c2, int r2) {
                return QRectF(x[c1 - 1] - x[left - 1], y[r1 - 1] - y[top - 1], x[c2] - x[c1 - 1], y[r2] - y[r1 - 1]);
            };
            p.save();
            p.translate(offsetX, 0);
            p.scale(scale, scale);
            for (int r = top; r <= bottom; ++r)
                for (int c = left; c <= right; ++c) {
                    // A merge is drawn from its first cell on this page; its
                    // text stands where it stands in the whole merge.
                    int c2 = c, r2 = r;
                    QRectF whole;
                    int textCol = c, textRow = r;
                    if (auto m = s.mergeAt(c, r)) {
                        const bool origin = (m->col1 == c || c == left) && (m->row1 == r || r == top);
                        if (!origin)
                            continue;
                        c2 = std::min(m->col2, right);
                        r2 = std::min(m->row2, bottom);
                        whole = place(m->col1, m->row1, m->col2, m->row2);
                        textCol = m->col1;
                        textRow = m->row1;
                    }
                    const Cell &cell = s.cell(c, r);
                    const QRectF rect = place(c, r, c2, r2);
                    if (whole.isNull())
                        whole = rect;
                    if (cell.back)
                        p.fillRect(rect, bgrColour(*cell.back));
                    const QString text = lineFeedText(shown(textCol, textRow));
                    if (!text.isEmpty()) {
                        const Cell &origin = s.cell(textCol, textRow);
                        QFont f = cellFont(origin);
                        f.setPixelSize(std::max(1, int(origin.fontSize * 96 / 72.0 + 0.5)));
                        p.setFont(f);
                        p.setPen(Qt::black);
                        drawFitted(p, whole.adjusted(2, 1, -2, -1), rect,
                                   int(cellAlignment(origin)) | Qt::TextWordWrap, text);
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
