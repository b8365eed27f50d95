#pragma once
// The preset design ranges of the folder 型号, read once at start: one entry
// per file, its preset name and its range signature.
#include <string>
#include <string_view>
#include <vector>

namespace kx {

inline constexpr const char *kPresetFolder = "型号";
// The one item of the preset menu when no preset file is found.
inline constexpr const char *kDefaultPresetCaption = "使用AC-5设计级配";

// Lines read from a preset file; the rest of the file has no effect.
inline constexpr int kPresetLines = 15;
// A line longer than this (in characters) is no preset line and counts as a
// blank one; a file larger than kMaxPresetFileBytes is not read.
inline constexpr std::size_t kMaxPresetLineChars = 256;
inline constexpr std::size_t kMaxPresetFileBytes = 64 * 1024;

struct PresetEntry {
    std::string file;      // file name as listed in the folder
    std::string name;      // file name without its last four characters
    std::string signature; // range signature, empty when the file was not read
    bool readable = false; // the file was read as text
};

// The menu caption of a preset: "使用" + name + "设计级配".
std::string presetCaption(std::string_view name);

// The presets of `folder`, one per normal file in character-code order of the
// names, each with the range signature of its lines (presetSignature). Hidden files (names starting with "."), names of fewer than four
// characters and names that are not valid UTF-8 are left out. A file that
// cannot be read, is larger than kMaxPresetFileBytes, is not valid text in
// the code page or holds a NUL byte keeps its entry with an empty signature.
// A missing folder gives no entries.
std::vector<PresetEntry> readPresetFolder(const std::string &folder);

} // namespace kx
