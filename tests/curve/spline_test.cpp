// The spline's worked examples and edge cases, point for point.
#include "curve/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using splinora::CHermiteSegment;
using splinora::CSplineCurve;
using splinora::Point;

namespace {

// CalcTangents must run before CountCurvePoints and FillCurvePoints. The buffer is sized by
// CountCurvePoints, filling starts at index 0, and the count returned must match that size.
std::vector<Point> sample(const std::vector<Point> &control)
{
    CSplineCurve curve(control.data(), static_cast<std::int32_t>(control.size()));
    curve.CalcTangents();
    std::vector<Point> out(static_cast<std::size_t>(curve.CountCurvePoints()));
    std::int32_t count = 0;
    curve.FillCurvePoints(out.data(), count);
    EXPECT_EQ(count, static_cast<std::int32_t>(out.size()));
    return out;
}

// Points match only when both coordinates are exactly equal.
bool samePoints(const std::vector<Point> &a, const std::vector<Point> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].pixX != b[i].pixX || a[i].pixY != b[i].pixY)
            return false;
    return true;
}

std::string text(const std::vector<Point> &pts)
{
    std::string s;
    for (const Point &p : pts)
        s += "(" + std::to_string(p.pixX) + "," + std::to_string(p.pixY) + ") ";
    return s;
}

// Each 40-wide chord gives 40 / 4 = 10 steps, which is 11 points per segment. (40,30) therefore
// appears twice, once ending segment 0 and once starting segment 1, for 22 points in all.
const std::vector<Point> kThreePointCurve = {
    {0, 0},   {4, 4},   {8, 8},   {12, 13}, {16, 17}, {20, 20}, {23, 23}, {27, 26},
    {31, 28}, {35, 29}, {40, 30}, {40, 30}, {44, 29}, {48, 28}, {52, 26}, {56, 23},
    {60, 20}, {63, 17}, {67, 13}, {71, 8},  {75, 4},  {80, 0},
};

struct SampleCase {
    const char *name;
    std::vector<Point> control;
    std::vector<Point> expected;
};

std::vector<Point> straightLine100()
{
    // 25 steps: x = 0, 4, ..., 48, then 51, 55, ..., 95, then 100.
    std::vector<Point> pts;
    // The three runs hold 13 + 12 + 1 = 26 points, which is 100 / 4 = 25 steps.
    for (int x = 0; x <= 48; x += 4)
        pts.push_back({x, 0});
    for (int x = 51; x <= 95; x += 4)
        pts.push_back({x, 0});
    pts.push_back({100, 0});
    return pts;
}

class SplineSamples : public testing::TestWithParam<SampleCase> {};

TEST_P(SplineSamples, GivesThePointsInOrder)
{
    const SampleCase &c = GetParam();
    const std::vector<Point> got = sample(c.control);
    EXPECT_TRUE(samePoints(got, c.expected)) << "got " << text(got) << "\nwant " << text(c.expected);
}

// For (3,2), 3 / 4 truncates to 0 steps, which is raised to 1, leaving only the two ends. For
// (-10,-7), 10 / 4 gives 2 steps, and the midpoint (-5,-3.5) truncates toward zero to (-5,-3). A
// single point or none forms no segment and yields no points.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, SplineSamples,
    testing::Values(SampleCase{"ThreePoints", {{0, 0}, {40, 30}, {80, 0}}, kThreePointCurve},
                    SampleCase{"TwoPointsLongChord", {{0, 0}, {100, 0}}, straightLine100()},
                    SampleCase{"TwoPointsShortChordRaisedToOneStep", {{0, 0}, {3, 2}}, {{0, 0}, {3, 2}}},
                    SampleCase{"NegativeCoordinatesTruncateTowardZero",
                               {{0, 0}, {-10, -7}},
                               {{0, 0}, {-5, -3}, {-10, -7}}},
                    SampleCase{"OnePoint", {{5, 5}}, {}},
                    SampleCase{"NoPoint", {}, {}}),
    [](const testing::TestParamInfo<SampleCase> &info) { return std::string(info.param.name); });

TEST(SplineTangents, TenSweepsGiveTheDocumentedValues)
{
    const std::vector<Point> control = {{0, 0}, {40, 30}, {80, 0}};
    CSplineCurve curve(control.data(), 3);
    curve.CalcTangents();
    // Both 40.01953125 and the 100.048828125 below exceed the chord's x length by the same factor,
    // 1 + 1/2048. The end y tangents are ±45, and the middle one is 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(curve.tanX()[i], 40.01953125f) << i; // not the exact 40
    EXPECT_EQ(curve.tanY()[0], 45.0f);
    EXPECT_EQ(curve.tanY()[1], 0.0f);
    EXPECT_EQ(curve.tanY()[2], -45.0f);
    EXPECT_EQ(curve.endTanX()[0], 40.01953125f);
    EXPECT_EQ(curve.endTanY()[0], 0.0f);
    EXPECT_EQ(curve.endTanX()[1], 40.01953125f);
    EXPECT_EQ(curve.endTanY()[1], -45.0f);
    EXPECT_EQ(curve.ratio()[0], 1.0f);
    EXPECT_EQ(curve.ratio()[1], 1.0f);

    const std::vector<Point> two = {{0, 0}, {100, 0}};
    CSplineCurve line(two.data(), 2);
    line.CalcTangents();
    EXPECT_EQ(line.tanX()[0], 100.048828125f);
    EXPECT_EQ(line.tanX()[1], 100.048828125f);
}

TEST(SplineTangents, RunningCalcTangentsAgainChangesNothing)
{
    const std::vector<Point> control = {{0, 300}, {57, 211}, {113, 190}, {160, 120}, {260, 40}};
    CSplineCurve curve(control.data(), 5);
    // A second CalcTangents call gives the same tangents and the same filled points, so calling it
    // again before filling is harmless.
    curve.CalcTangents();
    std::vector<float> first(curve.tanX(), curve.tanX() + 5);
    std::vector<Point> a(static_cast<std::size_t>(curve.CountCurvePoints()));
    std::int32_t n = 0;
    curve.FillCurvePoints(a.data(), n);
    curve.CalcTangents();
    EXPECT_EQ(first, std::vector<float>(curve.tanX(), curve.tanX() + 5));
    std::vector<Point> b(a.size());
    n = 0;
    curve.FillCurvePoints(b.data(), n);
    EXPECT_TRUE(samePoints(a, b));
}

TEST(SplineFill, StartsAtTheCallersIndexAndWritesEachInteriorPointTwice)
{
    const std::vector<Point> control = {{0, 0}, {40, 30}, {80, 0}};
    CSplineCurve curve(control.data(), 3);
    curve.CalcTangents();
    ASSERT_EQ(curve.CountCurvePoints(), 22);
    std::vector<Point> buffer(25, Point{-1, -1});
    std::int32_t count = 3;
    // count is both the start index and, on return, one past the last point written: 3 + 22 = 25.
    // Index 13, which is 3 + 10, ends segment 0, and index 14 starts segment 1.
    curve.FillCurvePoints(buffer.data(), count);
    EXPECT_EQ(count, 25);
    EXPECT_EQ(buffer[2].pixX, -1); // before the start index: untouched
    EXPECT_EQ(buffer[3].pixX, 0);
    EXPECT_EQ(buffer[13].pixX, 40); // (40,30) ends segment 0 ...
    EXPECT_EQ(buffer[14].pixX, 40); // ... and starts segment 1
}

TEST(SplineFill, StopsAtTheLimit)
{
    const std::vector<Point> control = {{0, 0}, {40, 30}, {80, 0}};
    CSplineCurve curve(control.data(), 3);
    curve.CalcTangents();
    std::vector<Point> buffer(6, Point{-1, -1});
    std::int32_t count = 0;
    // With a limit of 5, indices 0 to 4 are written. Index 4 holds the fifth point of the
    // three-point curve, x 16, and count stops at 5.
    curve.FillCurvePoints(buffer.data(), count, 5);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(buffer[4].pixX, 16);
    EXPECT_EQ(buffer[5].pixX, -1);
}

TEST(HermiteSegment, StepsAreTheLongerAxisDividedByFour)
{
    // Steps are the longer axis divided by 4, truncated, with a minimum of 1, and points are steps
    // + 1. For example, (-17,16) gives 17 / 4 = 4 steps, (7.9,0) gives 1.975, truncated to 1, and
    // (0,-400) gives 100.
    struct Case {
        float dx, dy;
        std::int32_t steps, points;
    } cases[] = {
        {40, 30, 10, 11}, {3, 2, 1, 2},   // 0 steps raised to 1
        {-10, -7, 2, 3},  {0, 0, 1, 2},   // a zero chord still gives its two ends
        {7.9f, 0, 1, 2},  {-17, 16, 4, 5}, {0, -400, 100, 101},
    };
    for (const Case &c : cases) {
        CHermiteSegment seg;
        seg.SetSegment(c.dx, c.dy, 0, 0, 0, 0);
        EXPECT_EQ(seg.PointCount(), c.points) << c.dx << "," << c.dy;
        EXPECT_EQ(seg.steps(), c.steps) << c.dx << "," << c.dy;
    }
}

// A zero-length chord (two equal consecutive points) would make the ratios on
// either side zero or infinite; the curve must still be made of finite,
// defined points that pass through every control point.
TEST(SplineDegenerate, EqualConsecutivePointsGiveADefinedCurve)
{
    // Each input repeats a point at the start, middle or end of the curve, or is made only of
    // repeated points.
    const std::vector<std::vector<Point>> inputs = {
        {{0, 0}, {0, 0}},
        {{0, 0}, {10, 10}, {10, 10}, {30, 0}},
        {{5, 5}, {5, 5}, {5, 5}},
        {{0, 0}, {0, 0}, {40, 30}},
        {{0, 0}, {40, 30}, {40, 30}},
    };
    for (const auto &control : inputs) {
        CSplineCurve curve(control.data(), static_cast<std::int32_t>(control.size()));
        curve.CalcTangents();
        for (std::size_t i = 0; i < control.size(); ++i) {
            EXPECT_TRUE(std::isfinite(curve.tanX()[i]) && std::isfinite(curve.tanY()[i])) << text(control);
            if (i + 1 < control.size()) {
                EXPECT_TRUE(std::isfinite(curve.ratio()[i]) && curve.ratio()[i] > 0) << text(control);
            }
        }
        // For {(0,0),(10,10),(10,10),(30,0)}, the segments give 3, 2 and 6 points. The zero chord
        // has 1 step, so with the doubled ends (10,10) appears four times, 11 points in all.
        const std::vector<Point> pts = sample(control);
        ASSERT_FALSE(pts.empty());
        EXPECT_EQ(pts.front().pixX, control.front().pixX);
        EXPECT_EQ(pts.back().pixY, control.back().pixY);
        for (const Point &p : pts) {
            EXPECT_GE(p.pixX, -100) << text(pts);
            EXPECT_LE(p.pixX, 100) << text(pts);
        }
    }
    // The exact points for one such curve, so that a change in the rule shows.
    EXPECT_TRUE(samePoints(sample({{0, 0}, {10, 10}, {10, 10}, {30, 0}}),
                           {{0, 0}, {6, 5}, {10, 10}, {10, 10}, {10, 10}, {10, 10}, {12, 8}, {15, 6}, {19, 4},
                            {24, 2}, {30, 0}}));
}

TEST(SplineDegenerate, ExtremeCoordinatesNeverConvertOutOfRange)
{
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::int32_t small = std::numeric_limits<std::int32_t>::min();
    // Chords of wildly different lengths drive the sweeps beyond the float range.
    const std::vector<Point> control = {{0, 0}, {1, 0}, {big, 0}, {big, 1}, {small, 1}};
    CSplineCurve curve(control.data(), 5);
    curve.CalcTangents();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(curve.tanX()[i]) && std::isfinite(curve.tanY()[i]));
    // truncToInt32 clamps to the int32 limits, maps NaN to 0, and truncates toward zero.
    // 2147483648.0f is 2^31, one past the int32 maximum, so it clamps to that maximum.
    EXPECT_EQ(splinora::truncToInt32(1e300), big);
    EXPECT_EQ(splinora::truncToInt32(-1e300), small);
    EXPECT_EQ(splinora::truncToInt32(std::nan("")), 0);
    EXPECT_EQ(splinora::truncToInt32(-3.5), -3);
    EXPECT_EQ(splinora::truncToInt32(2147483648.0f), big); // float of the largest int32
}

TEST(SplineCount, SaturatesInsteadOfOverflowing)
{
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::int32_t small = std::numeric_limits<std::int32_t>::min();
    // Three chords of about 2^32 each: about 3 * 2^30 steps in all.
    const std::vector<Point> control = {{small, 0}, {big, 0}, {small, 0}, {big, 0}};
    CSplineCurve curve(control.data(), 4);
    curve.CalcTangents();
    EXPECT_EQ(curve.CountCurvePoints(), big);
}

} // namespace
