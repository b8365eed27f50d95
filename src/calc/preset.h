#pragma once
// Preset design ranges: text files in the folder 型号, one per mix type,
// named after the preset with a four-character extension. Line n (1..15)
// holds the lower and the upper limit of sieve row n joined by "-", such as
// 90-100; lines after the 15th are ignored. Lines are passed in as UTF-8.
#include "calc/score.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// The limits of one line as written into the sheet: plain number texts.
struct PresetRange {
    std::string lower;
    std::string upper;
    friend bool operator==(const PresetRange &, const PresetRange &) = default;
};

// "-" is appended and the line is split at every "-": the lower limit is the
// leading number of the first part, the upper limit that of the second.
// A blank line gives "0" and "0". Throws Failure(kErrOverflow) for a number
// beyond the double range.
PresetRange parsePresetLine(std::string_view line);

// The range signature of a preset file: every one of the first 15 lines that
// is not empty after removing its blanks, without blanks, followed by "_".
std::string presetSignature(const std::vector<std::string> &lines);

// The preset name of a menu caption "使用" + name + "设计级配": the caption
// without its first 2 and last 4 characters. Empty for a caption of fewer
// than 6 characters.
std::optional<std::string> presetNameFromCaption(std::string_view caption);

// Whether the limits shown were already recognised as the chosen preset: the
// type caption without every "级配" equals the item caption without every
// "设计级配" and then every "使用".
bool presetKeepsTargets(std::string_view typeCaption, std::string_view itemCaption);

// The result of applying a preset's lines to the sheet. Absent entries stay.
struct PresetOutcome {
    std::array<std::optional<std::string>, kSieveRows> lower;
    std::array<std::optional<std::string>, kSieveRows> upper;
    std::array<std::optional<std::string>, kSieveRows> target;
    // Error number of a line that could not be read (0 when all could): the
    // limits of the lines before it are kept and the targets stay.
    int failure = 0;
    int failedLine = 0;
};

// Writes the limits of the first 15 lines; unless `keepTargets`, sets every
// target to the mean of its row's limits as they then stand (new rows from
// the file, the current texts for the rows below its last line).
PresetOutcome applyPreset(const std::vector<std::string> &lines,
                          const std::array<std::string, kSieveRows> &lower,
                          const std::array<std::string, kSieveRows> &upper, bool keepTargets);

} // namespace kx
