/*
 * Builds the curve in stages that must run in order. The constructor copies the integer control
 * points into float arrays. CalcTangents fills the chord, ratio and matrix arrays and solves for
 * the tangents. CountCurvePoints and FillCurvePoints then walk the segments with one reused
 * CHermiteSegment, setting up each segment the same way, so a buffer of the counted size holds
 * everything Fill writes. Every array has m_count entries and is allocated once, in the
 * constructor.
 */
#include "curve/spline.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace splinora {

// Examples: 3.9 gives 3, -3.9 gives -3, 3e9 gives the int32 maximum and NaN gives 0; the range
// checks run before the cast.
std::int32_t truncToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v); // truncates toward zero
}

namespace {

// A tangent or ratio that overflowed or came from a zero-length chord.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace

// ---- CHermiteSegment

void CHermiteSegment::SetSegment(float dx, float dy, float t0x, float t0y, float t1x, float t1y)
{
    m_dx = dx;
    m_dy = dy;
    m_t0x = t0x;
    m_t0y = t0y;
    m_t1x = t1x;
    m_t1y = t1y;
    // Steps come from the larger whole-pixel extent of the chord divided by 4, truncated: dx =
    // 10.7, dy = -3 gives max(10, 3) / 4 = 2.5, so 2 steps. A chord under 4 pixels on both axes
    // gives 0 here, which PointCount and EmitPoints raise to 1.
    const double ax = std::fabs(std::trunc(static_cast<double>(dx)));
    const double ay = std::fabs(std::trunc(static_cast<double>(dy)));
    m_steps = truncToInt32(std::trunc(std::max(ax, ay) / 4.0));
}

// Counts the start point plus one point per step, matching what EmitPoints writes when no limit
// cuts it short: 2 steps give 3 points.
std::int32_t CHermiteSegment::PointCount()
{
    if (m_steps == 0)
        m_steps = 1;
    return m_steps + 1;
}

void CHermiteSegment::EmitPoints(float x0, float y0, Point *buffer, std::int32_t &count, std::int32_t limit)
{
    if (m_steps == 0)
        m_steps = 1;
    // Checked before every write, so at most limit - count points land in the buffer and the rest
    // of the segment is dropped.
    if (count >= limit)
        return;
    buffer[count++] = Point{truncToInt32(x0), truncToInt32(y0)};
    const double step = 1.0 / m_steps;
    for (std::int32_t k = 1; k <= m_steps; ++k) {
        if (count >= limit)
            return;
        // The Hermite basis is written relative to the start point, since h00 + h01 = 1: position
        // = start + h01·chord + h10·start tangent + h11·end tangent, each weight rounded to float
        // first. At t = 0.5, h01 = 0.5, h10 = 0.125 and h11 = -0.125; at t = 1 only the chord
        // remains.
        const double t = static_cast<float>(step * k);
        const double h01 = static_cast<float>(t * t * (3.0 - 2.0 * t));
        const double h10 = static_cast<float>(t * ((t - 1.0) * (t - 1.0)));
        const double h11 = static_cast<float>(t * t * (t - 1.0));
        const double x = static_cast<double>(x0) + h01 * m_dx + h10 * m_t0x + h11 * m_t1x;
        const double y = static_cast<double>(y0) + h01 * m_dy + h10 * m_t0y + h11 * m_t1y;
        buffer[count++] = Point{truncToInt32(x), truncToInt32(y)};
    }
}

// ---- CSplineCurve

CSplineCurve::CSplineCurve(const Point *points, std::int32_t n)
{
    // A zero or negative n yields empty arrays and m_count 0, so every later method sees fewer
    // than two points and does nothing.
    const std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 0;
    // Each array stays owned by a unique_ptr until all twelve exist, so a bad_alloc part way frees
    // the earlier ones before the exception leaves the constructor.
    std::unique_ptr<float[]> arrays[12];
    for (auto &a : arrays)
        a.reset(new float[size]()); // zero-filled: nothing is read uninitialised
    m_px = arrays[0].release();
    m_py = arrays[1].release();
    m_dx = arrays[2].release();
    m_dy = arrays[3].release();
    m_tanX = arrays[4].release();
    m_tanY = arrays[5].release();
    m_endTanX = arrays[6].release();
    m_endTanY = arrays[7].release();
    m_ratio = arrays[8].release();
    m_sub = arrays[9].release();
    m_diag = arrays[10].release();
    m_sup = arrays[11].release();
    m_count = static_cast<std::int32_t>(size);
    for (std::size_t i = 0; i < size; ++i) {
        m_px[i] = static_cast<float>(points[i].pixX);
        m_py[i] = static_cast<float>(points[i].pixY);
    }
}

CSplineCurve::~CSplineCurve()
{
    for (float *a : {m_px, m_py, m_dx, m_dy, m_tanX, m_tanY, m_endTanX, m_endTanY, m_ratio, m_sub, m_diag, m_sup})
        delete[] a;
}

void CSplineCurve::CalcTangents()
{
    // n control points give n - 1 chords; m_dx, m_dy, m_ratio and the end tangents use only their
    // first n - 1 entries.
    const std::int32_t n = m_count;
    if (n < 2)
        return;

    // 1. Chord vectors.
    for (std::int32_t i = 0; i <= n - 2; ++i) {
        m_dx[i] = static_cast<float>(static_cast<double>(m_px[i + 1]) - m_px[i]);
        m_dy[i] = static_cast<float>(static_cast<double>(m_py[i + 1]) - m_py[i]);
    }

    // 2. Chord lengths and the ratio of each chord to the next. Next to a chord of
    //    length zero the ratio is zero or not finite; it is taken as 1 there so that
    //    the system keeps a non-zero diagonal and finite entries.
    auto chordLength = [&](std::int32_t i) {
        const float squares = static_cast<float>(static_cast<double>(m_dx[i]) * m_dx[i] +
                                                 static_cast<double>(m_dy[i]) * m_dy[i]);
        return static_cast<float>(std::sqrt(static_cast<double>(squares)));
    };
    // m_ratio[i] is chord i's length over chord i + 1's: lengths 5 then 10 give 0.5. The last
    // entry has no following chord and is fixed at 1.
    float length = chordLength(0);
    for (std::int32_t i = 0; i <= n - 3; ++i) {
        const float next = chordLength(i + 1);
        const float r = static_cast<float>(static_cast<double>(length) / next);
        m_ratio[i] = (std::isfinite(r) && r > 0.0f) ? r : 1.0f;
        length = next;
    }
    m_ratio[n - 2] = 1.0f;

    // 3. Tridiagonal matrix shared by both systems.
    m_diag[0] = 2.0f;
    m_sup[0] = m_ratio[0];
    // Every diagonal entry is positive because each ratio is positive (2, 2r(1 + r) and
    // 2·m_ratio[n - 2]), which JacobiSolve relies on when dividing.
    for (std::int32_t j = 1; j <= n - 2; ++j) {
        const double r = m_ratio[j - 1];
        m_sub[j] = 1.0f;
        m_diag[j] = static_cast<float>((2.0 * r) * (1.0 + r));
        m_sup[j] = static_cast<float>(r * r * m_ratio[j]);
    }
    m_sub[n - 1] = 1.0f;
    m_diag[n - 1] = static_cast<float>(2.0 * m_ratio[n - 2]);

    // 4. Right-hand sides.
    auto rhs = [&](const float *d, float *b) {
        b[0] = static_cast<float>(3.0 * d[0]);
        for (std::int32_t j = 1; j <= n - 2; ++j) {
            const double r = m_ratio[j - 1];
            b[j] = static_cast<float>(3.0 * (r * r * d[j] + d[j - 1]));
        }
        b[n - 1] = static_cast<float>(3.0 * d[n - 2]);
    };
    // For two points the ratio is 1, and the system is 2·T0 + T1 = 3·d0, T0 + 2·T1 = 3·d0, so both
    // tangents equal the chord and the segment is straight.
    rhs(m_dx, m_tanX);
    rhs(m_dy, m_tanY);

    // 5. Tangents at the control points. A tangent that overflowed the float range
    //    becomes 0, so that sampling never meets a value that is not finite.
    JacobiSolve(m_tanX);
    JacobiSolve(m_tanY);
    for (std::int32_t i = 0; i < n; ++i) {
        m_tanX[i] = finiteOr(m_tanX[i], 0.0f);
        m_tanY[i] = finiteOr(m_tanY[i], 0.0f);
    }

    // 6. Tangents at the end of each segment.
    for (std::int32_t j = 0; j <= n - 2; ++j) {
        // Segment j ends with control point j + 1's tangent scaled by m_ratio[j]; segment j + 1
        // starts with that tangent unscaled.
        m_endTanX[j] = finiteOr(static_cast<float>(static_cast<double>(m_ratio[j]) * m_tanX[j + 1]), 0.0f);
        m_endTanY[j] = finiteOr(static_cast<float>(static_cast<double>(m_ratio[j]) * m_tanY[j + 1]), 0.0f);
    }
}

// Solves in place: b holds the right-hand side on entry and the solution on return, using m_sub,
// m_diag and m_sup as CalcTangents filled them. Ten sweeps always run, with no convergence test.
// For two points the exact answer is d0 for both tangents; the start b/diag is 1.5·d0 and each
// sweep halves the error, leaving about d0/2048.
void CSplineCurve::JacobiSolve(float *b) const
{
    const std::int32_t n = m_count;
    if (n < 2)
        return;
    std::vector<float> current(static_cast<std::size_t>(n)), previous(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        current[i] = previous[i] = static_cast<float>(static_cast<double>(b[i]) / m_diag[i]);
    for (int sweep = 0; sweep < 10; ++sweep) {
        current[0] = static_cast<float>((static_cast<double>(b[0]) - static_cast<double>(m_sup[0]) * previous[1]) /
                                        m_diag[0]);
        for (std::int32_t j = 1; j <= n - 2; ++j)
            current[j] = static_cast<float>(((static_cast<double>(b[j]) -
                                              static_cast<double>(m_sub[j]) * previous[j - 1]) -
                                             static_cast<double>(m_sup[j]) * previous[j + 1]) /
                                            m_diag[j]);
        current[n - 1] = static_cast<float>(
            (static_cast<double>(b[n - 1]) - static_cast<double>(m_sub[n - 1]) * previous[n - 2]) / m_diag[n - 1]);
        // Copying only after a full sweep keeps every entry of a sweep computed from the previous
        // sweep's neighbours.
        previous = current;
    }
    std::copy(current.begin(), current.end(), b);
}

// Sums steps + 1 over the segments in 64 bits before saturating. Points (0,0), (10,0), (10,20)
// give chords of 10 and 20 pixels, so 2 and 5 steps and 3 + 6 = 9 points. Before CalcTangents the
// chords are still zero, so each segment counts 2.
std::int32_t CSplineCurve::CountCurvePoints() const
{
    std::int64_t total = 0;
    CHermiteSegment segment;
    for (std::int32_t j = 0; j <= m_count - 2; ++j) {
        segment.SetSegment(m_dx[j], m_dy[j], m_tanX[j], m_tanY[j], m_endTanX[j], m_endTanY[j]);
        total += segment.PointCount();
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

// count carries over from segment to segment, so the segments land back to back; each segment
// begins with its own start control point, so the end of one segment and the start of the next
// both appear.
void CSplineCurve::FillCurvePoints(Point *buffer, std::int32_t &count, std::int32_t limit) const
{
    CHermiteSegment segment;
    for (std::int32_t j = 0; j <= m_count - 2; ++j) {
        segment.SetSegment(m_dx[j], m_dy[j], m_tanX[j], m_tanY[j], m_endTanX[j], m_endTanY[j]);
        segment.EmitPoints(m_px[j], m_py[j], buffer, count, limit);
    }
}

} // namespace splinora
