#include "print/report_printer.h"

#include "print/report_model.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <limits>
#include <vector>

namespace kx::print {

namespace {

// Edges of consecutive sizes from 0: edges[i] is where place i + 1 begins.
std::vector<double> edgesOf(int count, const std::function<double(int)> &size)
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

// A paragraph cut where a line may break: each piece with the spaces before
// it, which a break there drops.
struct Piece {
    QString text, spaces;
    double width = 0, spacesWidth = 0;
};

bool isChinese(char32_t c) { return QChar::script(c) == QChar::Script_Han; }

std::vector<Piece> piecesOf(const QString &paragraph)
{
    std::vector<Piece> out;
    QString spaces;
    char32_t previous = 0;
    for (const char32_t c : paragraph.toUcs4()) {
        const QString ch = QString::fromUcs4(&c, 1);
        if (QChar::isSpace(c)) {
            spaces += ch;
            continue;
        }
        if (out.empty())
            out.push_back({spaces + ch, {}}); // spaces that open a paragraph stay
        else if (!spaces.isEmpty() || (isChinese(previous) && isChinese(c)))
            out.push_back({ch, spaces});
        else
            out.back().text += ch;
        spaces.clear();
        previous = c;
    }
    return out; // spaces that close a paragraph go
}

// Greedy lines at most `room` wide (a piece wider than that stands alone on
// its line): the widest line, their count, and the lines when asked for.
double wrap(const std::vector<std::vector<Piece>> &paragraphs, double room, int &count, QStringList *lines)
{
    double widest = 0;
    count = 0;
    for (const auto &pieces : paragraphs) {
        QString line;
        double width = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece &piece = pieces[i];
            const double joined = width + piece.spacesWidth + piece.width;
            if (i > 0 && joined <= room * (1 + 1e-9)) {
                line += piece.spaces + piece.text;
                width = joined;
            } else {
                if (i > 0) {
                    ++count;
                    if (lines)
                        *lines << line;
                }
                line = piece.text;
                width = piece.width;
            }
            widest = std::max(widest, width);
        }
        ++count;
        if (lines)
            *lines << line;
    }
    return widest;
}

// Draws the text into the box at the least shrink that fits it (fitText).
// Only what falls inside `part` shows (a merge split over pages draws its
// text on the pages it reaches).
void drawFitted(QPainter &p, const QRectF &box, const QRectF &part, Qt::Alignment align, const QString &text)
{
    const QFontMetricsF metrics(p.font(), p.device());
    const FittedText fitted = fitText(text, box.size(), metrics.lineSpacing(),
                                      [&](const QString &t) { return metrics.horizontalAdvance(t); });
    const double k = fitted.scale, room = box.width() / k, lineHeight = metrics.lineSpacing();
    double y = (box.height() / k - lineHeight * fitted.lines.size()) / 2;
    p.save();
    p.setClipRect(part);
    p.translate(box.topLeft());
    p.scale(k, k);
    for (const QString &line : fitted.lines) {
        const double w = metrics.horizontalAdvance(line);
        const double x = align & Qt::AlignRight ? room - w : align & Qt::AlignHCenter ? (room - w) / 2 : 0;
        if (QRectF(box.left() + x * k, box.top() + y * k, w * k, lineHeight * k).intersects(part))
            p.drawText(QRectF(0, y, room, lineHeight), int(align | Qt::AlignVCenter), line);
        y += lineHeight;
    }
    p.restore();
}

} // namespace

FittedText fitText(const QString &text, QSizeF box, double lineHeight,
                   const std::function<double(const QString &)> &width)
{
    if (box.isEmpty() || lineHeight <= 0)
        return {};
    std::vector<std::vector<Piece>> paragraphs;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        paragraphs.push_back(piecesOf(paragraph));
        for (Piece &piece : paragraphs.back()) {
            piece.width = width(piece.text);
            piece.spacesWidth = piece.spaces.isEmpty() ? 0 : width(piece.spaces);
        }
    }
    int count = 0;
    auto fits = [&](double k) {
        const double room = box.width() / k;
        return wrap(paragraphs, room, count, nullptr) <= room * (1 + 1e-9) &&
               count * lineHeight <= box.height() / k * (1 + 1e-9);
    };
    // At `low` each paragraph fits on one line; the least shrink lies between.
    const double oneLine = wrap(paragraphs, std::numeric_limits<double>::infinity(), count, nullptr);
    double low = std::min(oneLine > 0 ? box.width() / oneLine : 1.0, box.height() / (count * lineHeight));
    double high = 1;
    if (fits(1))
        low = 1;
    else
        for (int step = 0; step < 50 && low < high; ++step) {
            const double k = (low + high) / 2;
            (fits(k) ? low : high) = k;
        }
    FittedText out;
    out.scale = std::min(1.0, low);
    wrap(paragraphs, box.width() / out.scale, count, &out.lines);
    return out;
}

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
    paintPages(p, printer.pageLayout().paintRectPixels(printer.resolution()).size(), printer.resolution(),
               [&] { printer.newPage(); }, s, shown);
    return p.end();
}

void paintPages(QPainter &p, QSizeF page, int resolution, const std::function<void()> &newPage,
                const ReportSheet &s, const ShownText &shown)
{
    // Sheet pixels are 1/96 inch; the scale puts them on the page.
    double scale = resolution / 96.0;
    // A column wider or a row taller than the page is cut to the page: it
    // prints on a page of its own, its text centred in what the page holds.
    const std::vector<double> x =
        edgesOf(s.columns(), [&](int c) { return std::min<double>(s.columnWidth(c), page.width() / scale); });
    if (s.page.fitToWidth && x.back() * scale > page.width())
        scale = page.width() / x.back();
    const std::vector<double> y =
        edgesOf(s.rows(), [&](int r) { return std::min<double>(s.rowHeight(r), page.height() / scale); });
    // Rows run on to further pages down; columns that do not fit across run
    // on to further pages across, unless the sheet is scaled to the width.
    const std::vector<int> rowStarts = pageStarts(y, page.height() / scale);
    const std::vector<int> colStarts =
        s.page.fitToWidth ? std::vector<int>{1, s.columns() + 1} : pageStarts(x, page.width() / scale);

    bool first = true;
    for (std::size_t rp = 0; rp + 1 < rowStarts.size(); ++rp)
        for (std::size_t cp = 0; cp + 1 < colStarts.size(); ++cp) {
            if (!first)
                newPage();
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
                                   cellAlignment(origin) & Qt::AlignHorizontal_Mask, text);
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
}

} // namespace kx::print
