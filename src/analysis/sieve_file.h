#pragma once
// The calculator's data file "shaifen.qsd" in the program folder: 34 lines in
// the system code page, each ended by CR LF, each the unchanged text of one
// input box: m0 of groups 1 and 2, then per row from 53 mm down to the pan
// the retained mass of group 1 and of group 2.
#include "analysis/sieve_calc.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kx {

constexpr int kSieveFileLines = 34;
// The most bytes one line may take, in the file and in GB18030.
constexpr std::size_t kSieveFileMaxLineBytes = 64 * 1024;

using SieveFileLines = std::array<std::string, kSieveFileLines>;

// The file name inside the program folder.
const char *sieveFileName();

SieveFileLines sieveFileLines(const std::array<SieveGroupInput, 2> &in);
std::array<SieveGroupInput, 2> sieveInputsFromLines(const SieveFileLines &lines);

// Why a box's text (UTF-8) cannot be a line of the file that reads back the
// same: it holds a line end or a NUL, a character without a GB18030 code, or
// more than the limit in GB18030.
enum class SieveLineFault { None, NotOneLine, NoCode, TooLong };
SieveLineFault sieveLineFault(std::string_view text);

// The first 34 lines, without their line ends (CR LF, LF or CR alone). The
// text is GB18030, as the program writes it, unless a line is valid UTF-8
// and not valid GB18030 (such as one that begins with a UTF-8 byte order
// mark and a digit): then the file is UTF-8, its mark dropped. A line the file
// does not reach, a line longer than the limit, a line that is not valid text
// and a line that a save could not write back the same read as empty; the
// other lines are read all the same. A file that cannot be opened reads as
// 34 empty lines.
SieveFileLines readSieveFile(const std::string &path);

// What a write did: wrote the file, refused it because line `line` (0-based)
// cannot be kept (`fault`), or failed on the disk (`fault` None).
struct SieveFileWrite {
    bool written = false;
    int line = -1;
    SieveLineFault fault = SieveLineFault::None;
    explicit operator bool() const { return written; }
};

// Writes the 34 lines beside the file and renames them over it, so a failed
// or refused write leaves the old file whole. Every line must be one that
// reads back the same.
SieveFileWrite writeSieveFile(const std::string &path, const SieveFileLines &lines);

} // namespace kx
