#pragma once
// Dragging a floating panel with the left mouse button. Everything is in twips:
// the panel's place in the main window's client area, the main window's outer
// size, and pointer positions relative to the control that received the event
// (the panel itself or one of its labels, which move with it).
#include <cstdint>

namespace kx {

// Where on the pressed control the panel was grabbed. The limits shift it, so
// the grab point slides along the panel while the pointer runs past a limit.
struct DragGrip {
    float gx = 0;    // horizontal grab offset
    int32_t gy = 0;  // vertical grab offset, whole twips
};

struct PanelRect {
    double left, top, width, height;
};

struct DragStep {
    double left, top; // the panel's new place
    DragGrip grip;    // the grab offsets for the next step
};

// A left-button press at (x, y): gy is y rounded half to even.
DragGrip grabAt(double x, double y);

// One mouse move at (x, y) while the panel is dragged, the main window being
// windowWidth x windowHeight (outer size). The panel's right and bottom edges
// stay at 800 or more, its left edge at windowWidth - 800 or less and its top
// at windowHeight - 1800 or less; a move that would pass one of these sets the
// panel 100 inside it. Of the two tests on an axis only the first that holds applies.
DragStep dragStep(const PanelRect &panel, double windowWidth, double windowHeight, DragGrip grip, double x, double y);

} // namespace kx
