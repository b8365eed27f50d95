#pragma once
// The calculator's data file "shaifen.qsd" in the program folder: 34 lines in
// the system code page, each ended by CR LF, each the unchanged text of one
// input box: m0 of groups 1 and 2, then per row from 53 mm down to the pan
// the retained mass of group 1 and of group 2.
#include "analysis/sieve_calc.h"

#include <array>
#include <cstddef>
#include <string>

namespace kx {

constexpr int kSieveFileLines = 34;
// A longer line is not read: its box stays empty.
constexpr std::size_t kSieveFileMaxLineBytes = 64 * 1024;

using SieveFileLines = std::array<std::string, kSieveFileLines>;

// The file name inside the program folder.
const char *sieveFileName();

SieveFileLines sieveFileLines(const std::array<SieveGroupInput, 2> &in);
std::array<SieveGroupInput, 2> sieveInputsFromLines(const SieveFileLines &lines);

// The first 34 lines, without their line ends (CR LF, LF or CR alone). The
// text is GB18030, or UTF-8 when the file begins with a UTF-8 byte order mark
// or when more of its lines with other than ASCII characters are valid UTF-8
// than are not. A line the file does not reach, a line longer than the limit,
// a line holding a NUL byte and a line that is not valid text read as empty;
// the other lines are read all the same. A file that cannot be opened reads
// as 34 empty lines.
SieveFileLines readSieveFile(const std::string &path);

// Writes the 34 lines beside the file and renames them over it, so a failed
// write leaves the old file whole. False when it could not be written.
bool writeSieveFile(const std::string &path, const SieveFileLines &lines);

} // namespace kx
