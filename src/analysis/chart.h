#pragma once
// The gradation chart: % passing against the Taylor (0.45-power) sieve axis,
// with the grid, the discs of the 15 sieve points and the four smooth curves
// (target, upper limit, lower limit, blend) that the curve component draws
// through them; the name of the gradation type; and the magnifier's place.
// The chart is drawn into an image that the window shows.
#include "analysis/curve_client.h"
#include "base/colour.h"
#include "calc/score.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

inline constexpr BgrColour kGridColour = 0x404040;
inline constexpr BgrColour kChartBackground = 0xFFFFFF;
inline constexpr double kDiscRadius = 3.0;

// The curves in drawing order and their colour and polyline pen width.
enum ChartCurve : int { kCurveTarget, kCurveUpper, kCurveLower, kCurveBlend, kChartCurves };
struct CurveStyle {
    BgrColour colour;
    int width;
};
inline constexpr std::array<CurveStyle, kChartCurves> kCurveStyles = {{
    {0x00FF00, 1}, // target, green
    {0x0000FF, 2}, // upper limit, red
    {0x0000FF, 2}, // lower limit, red
    {0x000000, 2}, // blend, black
}};

// Where sieves and percentages lie on a chart of `width` x `height` pixels.
struct ChartScale {
    double xscale = 0.0, xoff = 2.0, yscale = 0.0, yoff = 28.0, height = 0.0;
    double x(double taylor) const { return xscale * taylor + xoff; }
    double y(double percent) const { return (height - 1.0) - yscale * percent - yoff; }
};
ChartScale chartScale(int width, int height);

// A chart coordinate as the curve component takes it: rounded half to even,
// held inside the 32-bit range (NaN gives 0).
std::int32_t toChartPixel(double v);

// The chart's inputs as the sheet holds them, [s] = sieve row s + 1.
struct ChartTexts {
    std::array<std::string, kSieveRows> taylor; // taile(s)
    std::array<std::string, kSieveRows> blend;  // hecheng(s)
    std::array<std::string, kSieveRows> lower;  // Text<s>(11)
    std::array<std::string, kSieveRows> upper;  // Text<s>(12)
    std::array<std::string, kSieveRows> target; // mubiao(s)
};
struct ChartValues {
    std::array<double, kSieveRows> taylor{};
    std::array<std::array<double, kSieveRows>, kChartCurves> curve{}; // [ChartCurve][s]
};
// Leading-number parse of every text; throws Failure(kErrOverflow) for a
// number beyond the double range.
ChartValues chartValuesFrom(const ChartTexts &texts);

// How far outside the chart a control point may lie, in pixels. The curve
// component samples one point per 4 pixels of a chord, so a point much further
// out would only make it return millions of points that all lie off the chart.
inline constexpr double kChartReach = 65536.0;

// The 15 control points of one curve for the curve component, each coordinate
// held within kChartReach and rounded.
std::vector<splinora::Point> controlPoints(const ChartScale &scale, const ChartValues &values, ChartCurve curve);

// The chart's picture. The pen width carries over from one drawing step to
// the next and from one refresh to the next: each curve's polyline sets it,
// and the discs and grid that follow are drawn with it.
class GradationChart {
public:
    GradationChart(int width, int height);

    const QImage &image() const { return image_; }
    int penWidth() const { return penWidth_; }

    // Clears the picture to its background.
    void clear();
    // The horizontal lines for 0, 10, .., 100 % and the vertical line of each sieve.
    void drawGrid(const ChartScale &scale, const ChartValues &values);
    // Each curve's discs, then its polyline through the points that the curve
    // component returns. Throws the component's Failure; what was drawn stays.
    void drawCurves(const ChartScale &scale, const ChartValues &values, CurveClient &client);

private:
    void drawDisc(double cx, double cy, BgrColour colour);

    QImage image_;
    int penWidth_ = 1;
};

// The range text of the design limits: each row's lower and upper limit in
// plain number form joined by "-", each pair followed by "_".
std::string rangeText(const std::array<double, kSieveRows> &lower, const std::array<double, kSieveRows> &upper);
// The gradation type: the first preset whose non-empty signature occurs in
// the range text (letter case ignored) gives its name + "级配"; else "未知级配".
std::string gradationType(std::string_view rangeText, const std::vector<std::string> &names,
                          const std::vector<std::string> &signatures);

// One mouse move over the chart, for the magnifier: hidden outside the chart's
// inner area; else its place and the square it copies from the chart.
struct MagnifierMove {
    bool visible = false;
    int left = 0, top = 0;                              // the magnifier's new place
    int sourceX = 0, sourceY = 0, sourceW = 60, sourceH = 60; // in the chart
    int destW = 0, destH = 0;                           // stretched to this size
};
// `chartWidth` and `chartHeight` are the chart's outer size in twips, `boxWidth`
// and `boxHeight` the magnifier's size in pixels, x and y the cursor in pixels.
MagnifierMove magnifierMove(int chartWidth, int chartHeight, int boxWidth, int boxHeight, double x, double y);
// The square of `chart` that a move copies, stretched; parts outside the chart are background.
QImage magnify(const QImage &chart, const MagnifierMove &move);

} // namespace kx
