#pragma once
// The type library SPLINORALib 1.2 as a static description: what the dispatch
// code reads and what registration records.
#include "platform/com/typelib.h"

namespace splinora {

const kx::com::TypeLibDesc &splinoraTypeLib();

} // namespace splinora
