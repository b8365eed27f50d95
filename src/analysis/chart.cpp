/*
 * Draws the gradation chart into a QImage and computes the values around it. chartScale sets the
 * factors that ChartScale's x and y use to turn values into pixels. chartValuesFrom turns the
 * sheet's texts into numbers, and controlPoints turns one curve into bounded integer points for
 * the curve client. GradationChart paints the grid, then for each curve a disc at each sieve and
 * the client's sampled polyline. Lines are clipped by clipSegment to a margin of 16 pixels around
 * the picture. rangeText and gradationType name the grading from its limits, and magnifierMove
 * with magnify place and fill the magnifier box.
 */
#include "analysis/chart.h"

#include "calc/numtext.h"
#include "calc/preset.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

QColor qcolour(BgrColour c)
{
    const Rgb rgb = toRgb(c);
    return QColor(rgb.r, rgb.g, rgb.b);
}

// Liang-Barsky: cuts the segment a-b to `r`; false when nothing of it lies inside.
bool clipSegment(QPointF &a, QPointF &b, const QRectF &r)
{
    // The segment is a + t(b - a) for t from 0 to 1. Each edge with p < 0 raises the entry t0, and
    // each edge with p > 0 lowers the exit t1. Example: a = (-10,5), b = (10,5) and r spanning x
    // 0..20 give t0 = 0.5 and t1 = 1, so a becomes (0,5).
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge pair, so it is outside whenever it starts beyond
        // the edge.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // a is overwritten next, so both ends are computed from the saved start.
    const QPointF start = a;
    a = start + QPointF(dx * t0, dy * t0);
    b = start + QPointF(dx * t1, dy * t1);
    return true;
}

// A painter on the chart's picture, without smoothing, as the screen draws.
struct ChartPainter : QPainter {
    explicit ChartPainter(QImage *image) : QPainter(image) { setRenderHint(QPainter::Antialiasing, false); }
    void usePen(BgrColour colour, int width)
    {
        setPen(QPen(qcolour(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    }
};

} // namespace

ChartScale chartScale(int width, int height)
{
    ChartScale s;
    // Example: a width of 1000 gives xscale 160, and a height of 560 gives yscale 5.
    s.xscale = width / 1.25 / 5;
    s.yscale = height / 1.12 / 100;
    s.height = height;
    return s;
}

std::int32_t toChartPixel(double v)
{
    // NaN maps to 0, and values beyond the int32 range saturate, because converting them directly
    // would be undefined.
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v); // halves to even
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

ChartValues chartValuesFrom(const ChartTexts &texts)
{
    ChartValues v;
    for (int s = 0; s < kSieveRows; ++s) {
        v.taylor[s] = val(texts.taylor[s]);
        v.curve[kCurveBlend][s] = val(texts.blend[s]);
    }
    for (int s = 0; s < kSieveRows; ++s) {
        v.curve[kCurveLower][s] = val(texts.lower[s]);
        v.curve[kCurveUpper][s] = val(texts.upper[s]);
        v.curve[kCurveTarget][s] = val(texts.target[s]);
    }
    return v;
}

std::vector<splinora::Point> controlPoints(const ChartScale &scale, const ChartValues &values, ChartCurve curve)
{
    std::vector<splinora::Point> points;
    points.reserve(kSieveRows);
    // Values are clamped to ±kChartReach before rounding, so scaled points far off the chart still
    // give bounded integers.
    const auto pixel = [](double v) { return toChartPixel(std::clamp(v, -kChartReach, kChartReach)); };
    for (int s = 0; s < kSieveRows; ++s)
        points.push_back({pixel(scale.x(values.taylor[s])), pixel(scale.y(values.curve[curve][s]))});
    return points;
}

GradationChart::GradationChart(int width, int height) : image_(width, height, QImage::Format_RGB32)
{
    clear();
}

void GradationChart::clear()
{
    image_.fill(qcolour(kChartBackground));
}

void GradationChart::drawGrid(const ChartScale &scale, const ChartValues &values)
{
    ChartPainter p(&image_);
    p.usePen(kGridColour, penWidth_);
    const double left = scale.x(values.taylor[0]);
    const double right = scale.x(values.taylor[kSieveRows - 1]);
    const QRectF bounds = QRectF(image_.rect()).adjusted(-16, -16, 16, 16);
    const auto line = [&](QPointF a, QPointF b) {
        if (clipSegment(a, b, bounds))
            p.drawLine(a, b);
    };
    // The grid has eleven horizontal lines, from 0 to 100 percent in steps of 10, spanning the
    // first to last sieve, then one vertical line per sieve from 100 down to 0.
    for (int k = 0; k <= 10; ++k)
        line({left, scale.y(10.0 * k)}, {right, scale.y(10.0 * k)});
    for (int s = 0; s < kSieveRows; ++s)
        line({scale.x(values.taylor[s]), scale.y(100.0)}, {scale.x(values.taylor[s]), scale.y(0.0)});
}

void GradationChart::drawDisc(double cx, double cy, BgrColour colour)
{
    // Filled and outlined in one colour: every pixel within the radius plus half the pen.
    const double r = kDiscRadius + penWidth_ / 2.0;
    // The comparison is false for NaN, so NaN centres are skipped along with huge ones.
    if (!(std::fabs(cx) < 1e6 && std::fabs(cy) < 1e6))
        return;
    const QRgb rgb = qcolour(colour).rgb();
    // Rows are clipped to the picture, and each row spans ±sqrt(r² - dy²). For r = 3 and cy = 10,
    // rows 7 to 13 are filled, and row 12 reaches 2.24 to each side of cx.
    const int top = std::max(0, static_cast<int>(std::ceil(cy - r)));
    const int bottom = std::min(image_.height() - 1, static_cast<int>(std::floor(cy + r)));
    for (int y = top; y <= bottom; ++y) {
        const double half = std::sqrt(r * r - (y - cy) * (y - cy));
        const int left = std::max(0, static_cast<int>(std::ceil(cx - half)));
        const int right = std::min(image_.width() - 1, static_cast<int>(std::floor(cx + half)));
        // Pixels are written straight into the RGB32 scanline, bypassing QPainter.
        auto *line = reinterpret_cast<QRgb *>(image_.scanLine(y));
        for (int x = left; x <= right; ++x)
            line[x] = rgb;
    }
}

void GradationChart::drawCurves(const ChartScale &scale, const ChartValues &values, CurveClient &client)
{
    const QRectF bounds = QRectF(image_.rect()).adjusted(-16, -16, 16, 16);
    for (int c = 0; c < kChartCurves; ++c) {
        const CurveStyle style = kCurveStyles[c];
        for (int s = 0; s < kSieveRows; ++s)
            drawDisc(scale.x(values.taylor[s]), scale.y(values.curve[c][s]), style.colour);
        const std::vector<splinora::Point> curve = client.sample(controlPoints(scale, values, ChartCurve(c)));
        penWidth_ = style.width;
        ChartPainter p(&image_);
        p.usePen(style.colour, penWidth_);
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(curve.size()));
        // When every sampled point lies within bounds, a single polyline keeps the joins between
        // segments.
        bool inside = true;
        for (const splinora::Point &pt : curve) {
            line.append(QPointF(pt.pixX, pt.pixY));
            inside = inside && bounds.contains(line.back());
        }
        if (inside) {
            p.drawPolyline(line);
            continue;
        }
        // Points far outside the picture: only the visible pieces of each segment.
        for (qsizetype i = 1; i < line.size(); ++i) {
            QPointF a = line[i - 1], b = line[i];
            if (clipSegment(a, b, bounds))
                p.drawLine(a, b);
        }
    }
}

std::string rangeText(const std::array<double, kSieveRows> &lower, const std::array<double, kSieveRows> &upper)
{
    std::vector<std::string> rows;
    rows.reserve(kSieveRows);
    for (int s = 0; s < kSieveRows; ++s)
        rows.push_back(plainText(lower[s]) + "-" + plainText(upper[s]));
    return presetSignature(rows);
}

std::string gradationType(std::string_view rangeText, const std::vector<std::string> &names,
                          const std::vector<std::string> &signatures)
{
    const auto lower = [](std::string_view t) {
        std::string out(t);
        for (char &c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    // Matching ignores ASCII case only. The first non-empty signature found inside the text wins,
    // and the two lists are paired only up to the shorter one. An empty signature is skipped
    // because find would match it anywhere.
    const std::string text = lower(rangeText);
    for (size_t k = 0; k < signatures.size() && k < names.size(); ++k)
        if (!signatures[k].empty() && text.find(lower(signatures[k])) != std::string::npos)
            return names[k] + "级配";
    return "未知级配";
}

MagnifierMove magnifierMove(int chartWidth, int chartHeight, int boxWidth, int boxHeight, double x, double y)
{
    MagnifierMove m;
    const double w = chartWidth / 15.0;
    const double h = chartHeight / 15.0;
    // The point uses chart size divided by 15. For a chart width of 1500, x must lie between 1 and
    // 99, or the box stays hidden.
    if (x < 1 || x > w - 1 || y < 1 || y > h - 1)
        return m;
    m.visible = true;
    // When the point is past the middle less 5 and in the lower third, the box goes to the
    // top-left. Otherwise it sits at the bottom-right, 35 pixels above the bottom and 16 pixels in
    // from the right.
    if (x > w / 2 - 5 && y > h / 3 * 2) {
        m.top = 0;
        m.left = 0;
    } else {
        m.top = toChartPixel(h - boxHeight - 35);
        m.left = toChartPixel(w - boxWidth - 16);
    }
    // The source region starts 30 pixels left of and above the point.
    m.sourceX = toChartPixel(x - 30);
    m.sourceY = toChartPixel(y - 30);
    m.destW = boxWidth - 1;
    m.destH = boxHeight - 1;
    return m;
}

QImage magnify(const QImage &chart, const MagnifierMove &move)
{
    // The square is filled first, so any part of the source region outside the chart shows the
    // background colour.
    QImage square(move.sourceW, move.sourceH, QImage::Format_RGB32);
    square.fill(qcolour(kChartBackground));
    {
        QPainter p(&square);
        p.drawImage(QPoint(0, 0), chart, QRect(move.sourceX, move.sourceY, move.sourceW, move.sourceH));
    }
    // The box size less one may be 0 or negative, so each side is kept at least 1 pixel.
    return square.scaled(std::max(move.destW, 1), std::max(move.destH, 1), Qt::IgnoreAspectRatio,
                         Qt::FastTransformation);
}

} // namespace kx
