#pragma once
// Small text functions of the main window, without widgets: the display width
// of a text, the program's version text and a file's version information.
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// Display width in character cells: one per character, two for a character
// that takes a double-byte code in the system's code page (GB18030 here).
// std::nullopt when the text is not valid UTF-8.
std::optional<int> displayWidth(std::string_view utf8);

// `zifuchangdu`: displayWidth; on failure it shows
// "Function zifuchangdu(ming$)错误,错误号:" with the error number and gives 0.
int zifuchangdu(std::string_view ming);

// Major, ".", minor and the revision, plain decimal digits: 5, 6, 0 give "5.60".
std::string versionText(unsigned major, unsigned minor, unsigned revision);

// The program's own version numbers, from the build.
struct ProgramVersion {
    unsigned major, minor, revision;
};
ProgramVersion programVersion();
// "Gradalis" followed by the program's version text.
std::string programCaption();

// `exe_banbenhao`: the version of a file from the fixed file-information
// record that the build puts into the program ("5.60" for 5.6.0.0: major,
// ".", minor, fourth part); "不存在" when the file has none or cannot be read.
std::string exe_banbenhao(const std::string &fullFileName);

} // namespace kx
