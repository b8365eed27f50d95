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
// Larger files are read up to this size only: the boxes past it stay empty.
constexpr std::size_t kSieveFileMaxBytes = 64 * 1024;

using SieveFileLines = std::array<std::string, kSieveFileLines>;

// The file name inside the program folder.
const char *sieveFileName();

SieveFileLines sieveFileLines(const std::array<SieveGroupInput, 2> &in);
std::array<SieveGroupInput, 2> sieveInputsFromLines(const SieveFileLines &lines);

// The first 34 lines, without their line ends (LF or CR LF). A line the file
// does not reach, a line holding a NUL byte or bytes that are not valid text,
// and a line cut off by the size limit read as empty. A file that cannot be
// opened reads as 34 empty lines.
SieveFileLines readSieveFile(const std::string &path);

// Writes the 34 lines beside the file and renames them over it, so a failed
// write leaves the old file whole. False when it could not be written.
bool writeSieveFile(const std::string &path, const SieveFileLines &lines);

} // namespace kx
