#pragma once
// The print window's own toolbar pictures "IMG1" to "IMG19": each shows what
// its button does (a page, a folder, a disk, a printer, scissors, a table with
// the column or row that a command adds or removes, ...), all different.
#include <QIcon>

namespace kx::print {

// Picture `number` (1 to 19, in the toolbar's order), 16 x 16 pixels with a
// 32 x 32 copy for dense screens; a null icon for any other number.
QIcon toolbarPicture(int number);

} // namespace kx::print
