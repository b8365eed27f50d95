/*
 * Turns a left-button press into grab offsets and each later move into a panel position. At a
 * limit the offsets are shifted, so the panel stops 100 twips inside the limit while the pointer
 * keeps moving.
 */
#include "analysis/panel_drag.h"

#include <cmath>

namespace kx {

namespace {

int32_t wholeTwips(double v) { return static_cast<int32_t>(std::nearbyint(v)); } // halves to even

} // namespace

DragGrip grabAt(double x, double y) { return {static_cast<float>(x), wholeTwips(y)}; }

DragStep dragStep(const PanelRect &p, double windowWidth, double windowHeight, DragGrip g, double x, double y)
{
    const double newLeft = p.left + x - g.gx;
    // Example: left 1000, width 500, gx 200, pointer at -600. That gives newLeft 200 and a right
    // edge of 700, so gx becomes 0 and the returned left is 400, whose right edge is 900.
    if (newLeft + p.width < 800)
        g.gx = static_cast<float>(p.left + x + p.width - 900);
    else if (newLeft > windowWidth - 800)
        g.gx = static_cast<float>(p.left + x - windowWidth + 900);

    const double newTop = p.top + y - g.gy;
    if (newTop + p.height < 800)
        g.gy = wholeTwips(p.top + y + p.height - 900);
    else if (newTop > windowHeight - 1800)
        g.gy = wholeTwips(p.top + y - windowHeight + 1900);

    return {p.left + x - g.gx, p.top + y - g.gy, g};
}

} // namespace kx
