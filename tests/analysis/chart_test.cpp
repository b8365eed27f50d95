// The gradation chart: scales, points for the curve component, the drawing
// through the built curve server, the gradation type and the magnifier.
#include "analysis/chart.h"
#include "base/failure.h"
#include "support/com_test_support.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The chart size in pixels that every test here uses.
constexpr int kW = 353, kH = 557; // the chart's pixels

// Converts a chart colour to the QRgb form that QImage::pixel returns, so the two can be compared.
QRgb rgbOf(kx::BgrColour c)
{
    const kx::Rgb v = kx::toRgb(c);
    return qRgb(v.r, v.g, v.b);
}

// A recipe whose four curves lie apart inside the chart.
kx::ChartValues apartValues()
{
    // These are the fixed sieve positions. The target falls by 5.8 per sieve from 88; upper is 10
    // above it, lower is 0.6 times it and blend is 0.25 times it. At sieve 0 that gives 88, 98,
    // 52.8 and 22, so the curves stay apart.
    static const char *taylor[] = {"5.969", "5.109", "4.731", "4.369", "3.76", "3.48", "3.199", "2.754",
                                   "2.016", "1.472", "1.077", "0.795", "0.582", "0.426", "0.312"};
    kx::ChartTexts t;
    for (int s = 0; s < kx::kSieveRows; ++s) {
        const double target = 88.0 - 5.8 * s;
        t.taylor[s] = taylor[s];
        t.target[s] = std::to_string(target);
        t.upper[s] = std::to_string(target + 10);
        t.lower[s] = std::to_string(target * 0.6);
        t.blend[s] = std::to_string(target * 0.25);
    }
    return kx::chartValuesFrom(t);
}

class ChartWithServer : public ::testing::Test {
protected:
    // Registers the curve server once for the whole suite, in a temporary registry; a nonzero exit
    // code fails the setup.
    static void SetUpTestSuite()
    {
        kxtest::useTemporaryRegistry();
        ASSERT_EQ(kxtest::runProgram(REGSVR32_PATH, {"/s", SPLINORA_PATH}), 0);
    }
};

// y(0) sits 29 pixels above the bottom and x(0) at 2; xscale is 353 / 6.25 = 56.48.
TEST(ChartScale, SieveAndPercentPositions)
{
    const kx::ChartScale s = kx::chartScale(kW, kH);
    EXPECT_DOUBLE_EQ(s.y(0), kH - 29);
    EXPECT_NEAR(s.y(100), 0.1071 * kH - 29, 0.05);
    EXPECT_NEAR(s.x(5.969), 0.955 * kW + 2, 0.05);
    EXPECT_DOUBLE_EQ(s.x(0), 2);
    EXPECT_DOUBLE_EQ(s.xscale, kW / 1.25 / 5);
}

TEST(ChartScale, PixelsRoundHalfToEvenInsideThe32BitRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        std::int32_t px;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.49, 2}, {528.5, 528}, {1e300, INT32_MAX}, {-1e300, INT32_MIN},
                 {inf, INT32_MAX}, {-inf, INT32_MIN}, {2147483647.4, INT32_MAX}, {std::nan(""), 0}};
    for (const auto &c : cases)
        EXPECT_EQ(kx::toChartPixel(c.v), c.px) << c.v;

    kx::ChartValues v = apartValues();
    v.curve[kx::kCurveTarget][3] = 1e300;
    v.curve[kx::kCurveTarget][4] = -1e300;
    const auto pts = kx::controlPoints(kx::chartScale(kW, kH), v, kx::kCurveTarget);
    ASSERT_EQ(pts.size(), 15u);
    // Control points are clamped to ±65536, much tighter than the toChartPixel range.
    EXPECT_EQ(pts[3].pixY, -65536); // far above the chart, within the component's reach
    EXPECT_EQ(pts[4].pixY, 65536);
    // 56.48 * 5.969 + 2 is about 339.13, so pixX is 339.
    EXPECT_EQ(pts[0].pixX, kx::toChartPixel(kW / 6.25 * 5.969 + 2));
}

TEST(ChartTexts, NumberBeyondTheDoubleRangeFails)
{
    kx::ChartTexts t;
    // 1e999 does not fit in a double, so it fails with kErrOverflow instead of reading as
    // infinity.
    t.target[7] = "1e999";
    try {
        kx::chartValuesFrom(t);
        FAIL() << "no failure";
    } catch (const kx::Failure &f) {
        EXPECT_EQ(f.number(), kx::kErrOverflow);
    }
}

// rangeText writes "lo-up_" for each sieve. The cases show that gradationType takes the first name
// whose signature occurs anywhere in the text, ignoring letter case, and appends 级配: X matches
// "2.5-90_" in the middle of the text, and AC-13 wins over AC-13b.
TEST(GradationType, RangeTextAndFirstMatchingPreset)
{
    std::array<double, kx::kSieveRows> lo{}, up{};
    lo.fill(0);
    up.fill(0);
    for (int s = 0; s < 4; ++s)
        lo[s] = up[s] = 100;
    lo[4] = 90;
    up[4] = 100;
    lo[5] = 2.5;
    up[5] = 90.0;
    const std::string text = kx::rangeText(lo, up);
    EXPECT_EQ(text.rfind("100-100_100-100_100-100_100-100_90-100_2.5-90_0-0_", 0), 0u) << text;

    const std::string ac13 = "100-100_100-100_100-100_100-100_90-100_";
    EXPECT_EQ(kx::gradationType(text, {"AC-10", "AC-13", "AC-13b"}, {"95-100_", ac13, ac13}), "AC-13级配");
    EXPECT_EQ(kx::gradationType(text, {"E", "X"}, {"", "2.5-90_"}), "X级配"); // an empty signature never matches
    EXPECT_EQ(kx::gradationType(text, {}, {}), "未知级配");
    EXPECT_EQ(kx::gradationType("1E+20-0_", {"big"}, {"1e+20-0_"}), "big级配"); // letter case ignored
    EXPECT_EQ(kx::gradationType(text, {"AC-16"}, {"95-100_85-95_"}), "未知级配");
}

// The cases show that the magnifier is visible only for 0 < x < 353 and 0 < y < 557. It sits at
// (180, 381) unless the cursor is at about x 172 or more and y 372 or more, and then it moves to
// (0, 0).
TEST(Magnifier, BoundsAndPlaces)
{
    const struct {
        double x, y;
        bool visible;
        int left, top;
    } cases[] = {
        {0, 100, false, 0, 0},   {1, 100, true, 180, 381}, {352, 100, true, 180, 381}, {353, 100, false, 0, 0},
        {100, 0, false, 0, 0},   {100, 556, true, 180, 381}, {100, 557, false, 0, 0},
        {300, 500, true, 0, 0},  {50, 500, true, 180, 381}, {171.5, 500, true, 180, 381}, {172, 372, true, 0, 0},
        {172, 371.33, true, 180, 381},
    };
    for (const auto &c : cases) {
        const kx::MagnifierMove m = kx::magnifierMove(5295, 8355, 157, 141, c.x, c.y);
        EXPECT_EQ(m.visible, c.visible) << c.x << "," << c.y;
        if (!c.visible)
            continue;
        EXPECT_EQ(m.left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(m.top, c.top) << c.x << "," << c.y;
        EXPECT_EQ(m.destW, 156);
        EXPECT_EQ(m.destH, 140);
    }
    const kx::MagnifierMove m = kx::magnifierMove(5295, 8355, 157, 141, 10.5, 40.5);
    EXPECT_EQ(m.sourceX, -20); // -19.5 to even
    EXPECT_EQ(m.sourceY, 10);  // 10.5 to even
}

TEST(Magnifier, CopiesTheSquareAroundTheCursorStretched)
{
    QImage chart(kW, kH, QImage::Format_RGB32);
    chart.fill(Qt::white);
    chart.setPixel(20, 50, qRgb(0, 0, 0));
    // For cursor (10, 40) the source square starts at (-20, 10), and its 60 by 60 pixels are
    // stretched to 156 by 140.
    const kx::MagnifierMove m = kx::magnifierMove(5295, 8355, 157, 141, 10, 40);
    const QImage out = kx::magnify(chart, m);
    ASSERT_EQ(out.size(), QSize(156, 140));
    // Chart pixel (20, 50) is square pixel (40, 40): about 2.6 x 2.33 times further out.
    EXPECT_EQ(out.pixel(int(40 * 2.6) + 1, int(40 * 140 / 60.0) + 1), qRgb(0, 0, 0));
    // Output (5, 5) maps back to about chart x -18, which is left of the chart.
    EXPECT_EQ(out.pixel(5, 5), qRgb(255, 255, 255)); // left of the chart: background
    int black = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            black += out.pixel(x, y) == qRgb(0, 0, 0);
    // One chart pixel stretched 2.6 by 2.33 times covers 2 or 3 output pixels each way, so 4 to 9
    // pixels are black.
    EXPECT_GE(black, 4);
    EXPECT_LE(black, 9);
}

// Samples the same control points with a second client and requires at least 90% of the sampled
// points to carry the curve's colour in the drawn image.
TEST_F(ChartWithServer, CurvesLieOnThePointsOfTheCurveComponent)
{
    const kx::ChartValues v = apartValues();
    const kx::ChartScale s = kx::chartScale(kW, kH);
    kx::GradationChart chart(kW, kH);
    kx::CurveClient client;
    chart.drawGrid(s, v);
    chart.drawCurves(s, v, client);
    EXPECT_EQ(chart.penWidth(), 2);
    const QImage &img = chart.image();

    kx::CurveClient reference;
    for (int c = 0; c < kx::kChartCurves; ++c) {
        const auto points = reference.sample(kx::controlPoints(s, v, kx::ChartCurve(c)));
        ASSERT_GT(points.size(), 30u);
        const QRgb colour = rgbOf(kx::kCurveStyles[c].colour);
        int on = 0;
        for (const auto &p : points) {
            ASSERT_TRUE(img.rect().contains(p.pixX, p.pixY));
            on += img.pixel(p.pixX, p.pixY) == colour;
        }
        // Only where a grid line crosses later or another curve's disc lies on top may a point differ.
        EXPECT_GE(on, int(points.size() * 9 / 10)) << "curve " << c;
    }
    // The discs: filled in the curve's colour at each sieve point.
    const QPoint blendDisc(int(s.x(v.taylor[7])), int(s.y(v.curve[kx::kCurveBlend][7])));
    EXPECT_EQ(img.pixel(blendDisc + QPoint(1, 1)), rgbOf(0));
    EXPECT_EQ(img.pixel(int(s.x(v.taylor[8])) + 1, int(s.y(v.curve[kx::kCurveTarget][8])) - 1), rgbOf(0x00FF00));
    // The grid: the 50 % line between the discs.
    EXPECT_EQ(img.pixel(int(s.x(1.2)), int(std::lround(s.y(50)))), rgbOf(kx::kGridColour));
}

// Dark pixels on the row `y` around the vertical grid line at `x`.
int lineThickness(const QImage &img, double x, int y)
{
    // Counts grid-coloured pixels in a 9-pixel window around x; this gives the line's thickness on
    // that row.
    int n = 0;
    for (int px = int(x) - 4; px <= int(x) + 4; ++px)
        n += img.pixel(px, y) == rgbOf(kx::kGridColour);
    return n;
}

// The pen starts at width 1, drawCurves leaves it at 2, and clear does not reset it, so the next
// grid is drawn 2 pixels thick.
TEST_F(ChartWithServer, PenWidthCarriesOverToTheNextGrid)
{
    const kx::ChartValues v = apartValues();
    const kx::ChartScale s = kx::chartScale(kW, kH);
    kx::GradationChart chart(kW, kH);
    kx::CurveClient client;
    EXPECT_EQ(chart.penWidth(), 1);
    chart.drawGrid(s, v);
    const int row = int(s.y(5));
    EXPECT_EQ(lineThickness(chart.image(), s.x(v.taylor[0]), row), 1);
    chart.drawCurves(s, v, client);
    chart.clear();
    EXPECT_EQ(lineThickness(chart.image(), s.x(v.taylor[0]), row), 0);
    chart.drawGrid(s, v);
    EXPECT_EQ(lineThickness(chart.image(), s.x(v.taylor[0]), row), 2);
}

// The sample count staying under 70000 shows that the huge values are bounded before sampling.
TEST_F(ChartWithServer, ValuesFarOutsideTheChartDrawWithoutOverflow)
{
    kx::ChartValues v = apartValues();
    v.curve[kx::kCurveTarget][6] = 1e300;
    v.curve[kx::kCurveUpper][6] = -1e300;
    v.curve[kx::kCurveLower][2] = 1e9;
    const kx::ChartScale s = kx::chartScale(kW, kH);
    kx::GradationChart chart(kW, kH);
    kx::CurveClient client;
    chart.drawGrid(s, v);
    chart.drawCurves(s, v, client);
    kx::CurveClient reference;
    EXPECT_LT(reference.sample(kx::controlPoints(s, v, kx::kCurveTarget)).size(), 70000u);
    // The blend is untouched and still drawn.
    const auto blend = reference.sample(kx::controlPoints(s, v, kx::kCurveBlend));
    int on = 0;
    for (const auto &p : blend)
        on += chart.image().pixel(p.pixX, p.pixY) == rgbOf(0);
    EXPECT_GE(on, int(blend.size() * 9 / 10));
}

// With an empty registry the curve object cannot be created, so only the grid and the green target
// discs are drawn and the pen stays at width 1. The registry variable is restored afterwards when
// it was set.
TEST(Chart, WithoutTheCurveObjectOnlyTheGridAndTheTargetDiscsAreDrawn)
{
    const std::string saved = std::getenv("KX_COM_REGISTRY") ? std::getenv("KX_COM_REGISTRY") : "";
    kxtest::useTemporaryRegistry(); // empty
    const kx::ChartValues v = apartValues();
    const kx::ChartScale s = kx::chartScale(kW, kH);
    kx::GradationChart chart(kW, kH);
    kx::CurveClient client;
    chart.drawGrid(s, v);
    try {
        chart.drawCurves(s, v, client);
        FAIL() << "no failure";
    } catch (const kx::Failure &f) {
        EXPECT_EQ(f.number(), kx::kErrCannotCreateObject);
    }
    int green = 0, red = 0, black = 0;
    const QImage &img = chart.image();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            green += img.pixel(x, y) == rgbOf(0x00FF00);
            red += img.pixel(x, y) == rgbOf(0x0000FF);
            black += img.pixel(x, y) == rgbOf(0);
        }
    // 15 discs of about 29 pixels make roughly 435 green pixels, hence the bounds of 300 and 750.
    EXPECT_GT(green, 15 * 20); // 15 discs of about 29 pixels, partly overlapping the grid
    EXPECT_LT(green, 15 * 50);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(black, 0);
    EXPECT_EQ(chart.penWidth(), 1);
    if (!saved.empty())
        ::setenv("KX_COM_REGISTRY", saved.c_str(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform must be set before QGuiApplication is created, so the tests run
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
