#pragma once
// Paths of the program folder and the text files kept in the system's
// code page (GB18030 here). Texts inside the program are UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Joins with "/" unless `folder` already ends with one.
std::string joinPath(std::string_view folder, std::string_view name);

// The folder of the executable; tests may point it elsewhere.
const std::string &programFolder();
void setProgramFolder(std::string folder);

bool fileExists(const std::string &path);

// Names of the regular files directly in `folder`, sorted by character code
// (directory listings have no order of their own). Empty if it is missing.
std::vector<std::string> listFiles(const std::string &folder);

// Converts between UTF-8 and GB18030; std::nullopt when the bytes are not valid.
std::optional<std::string> gb18030ToUtf8(std::string_view bytes);
std::optional<std::string> utf8ToGb18030(std::string_view text);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF, no sequence cut short).
bool isUtf8(std::string_view bytes);

// Reads a GB18030 text file as UTF-8 lines; lines end at LF, a CR before it is
// dropped. std::nullopt when the file cannot be read or is not valid text.
std::optional<std::vector<std::string>> readAnsiLines(const std::string &path);

// Writes the lines in GB18030, each ended by CR LF, replacing the file whole
// (written beside it and renamed over it). False on failure; the old file stays.
bool writeAnsiLines(const std::string &path, const std::vector<std::string> &lines);

// Starts `program` (an absolute path) with `args`, without a shell and without
// waiting for it. False when the path is not absolute or the start failed.
bool startDetached(const std::string &program, const std::vector<std::string> &args);

} // namespace kx
