#pragma once
// Parametric cubic spline through integer control points: one cubic Hermite
// segment per chord, tangents from ten Jacobi sweeps over the tridiagonal
// system of continuous second derivatives with natural ends, sampled into
// integer points. Every stored value is a 32-bit float, expressions are
// evaluated in double, and coordinates are truncated toward zero.
#include "curve/splinora_ids.h"

#include <cstdint>
#include <limits>

namespace splinora {

// Truncates toward zero into a 32-bit integer. A value beyond the range gives
// the nearest end of the range and NaN gives 0, so no conversion is undefined.
std::int32_t truncToInt32(double v);

class CHermiteSegment {
public:
    CHermiteSegment() {}
    void SetSegment(float dx, float dy, float t0x, float t0y, float t1x, float t1y);
    std::int32_t PointCount();
    // Writes the segment's points from buffer[count] on and advances count; nothing
    // is written at or past index `limit`.
    void EmitPoints(float x0, float y0, Point *buffer, std::int32_t &count,
                    std::int32_t limit = std::numeric_limits<std::int32_t>::max());

    std::int32_t steps() const { return m_steps; }

private:
    float m_dx = 0, m_dy = 0;
    float m_t0x = 0, m_t0y = 0;
    float m_t1x = 0, m_t1y = 0;
    std::int32_t m_steps = 0;
};

class CSplineCurve {
public:
    CSplineCurve(const Point *points, std::int32_t n);
    ~CSplineCurve();
    CSplineCurve(const CSplineCurve &) = delete;
    CSplineCurve &operator=(const CSplineCurve &) = delete;

    void CalcTangents();
    void JacobiSolve(float *b) const;
    // Saturates at the largest 32-bit count.
    std::int32_t CountCurvePoints() const;
    void FillCurvePoints(Point *buffer, std::int32_t &count,
                         std::int32_t limit = std::numeric_limits<std::int32_t>::max()) const;

    std::int32_t count() const { return m_count; }
    const float *tanX() const { return m_tanX; }
    const float *tanY() const { return m_tanY; }
    const float *endTanX() const { return m_endTanX; }
    const float *endTanY() const { return m_endTanY; }
    const float *ratio() const { return m_ratio; }

private:
    float *m_px;
    float *m_py;
    float *m_dx;
    float *m_dy;
    float *m_tanX;
    float *m_tanY;
    float *m_endTanX;
    float *m_endTanY;
    float *m_ratio;
    float *m_sub;
    float *m_diag;
    float *m_sup;
    std::int32_t m_count;
};

} // namespace splinora
