#pragma once
// A control of a window as an automation object, so that classes driven by
// dispatch can be handed one: it answers the properties `hWnd` (the handle of
// its own window; a label draws on its parent's and has none) and `Parent`
// (the control it lies on, itself such an object).
#include "platform/com/com.h"

class QWidget;

namespace kx {

// A new object for `w` with one reference, which the caller releases.
com::IDispatch *controlObject(QWidget *w);

} // namespace kx
