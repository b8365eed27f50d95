#pragma once
// The time-stamp text that names saved reports and filled template copies.
#include <ctime>
#include <string>

namespace kx::print {

// The date and time in the general form ("2026/12/4 7:05:09"; the date alone
// at midnight), with every ":" and "/" replaced by "-".
std::string timeStampText(const std::tm &local);
// The same for the current local time.
std::string timeStampText();

} // namespace kx::print
