/*
 * Turns the lines of a preset range file into the sheet's limit and target texts. parsePresetLine
 * splits each line at "-" and normalises both limits through val and plainText. applyPreset stops
 * at the first line whose number overflows and reports that line. The remaining helpers compare
 * menu captions by removing substrings, build a compact signature from the lines, and cut a preset
 * name out of a caption by UTF-8 character positions.
 */
#include "preset.h"

#include "calc/conversions.h"
#include "base/failure.h"
#include "calc/numtext.h"

namespace kx {

namespace {

// Removes every occurrence of `what`.
std::string removeAll(std::string_view text, std::string_view what)
{
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(what, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, hit - pos));
        // The search resumes after the whole match, so overlapping occurrences are not each
        // removed.
        pos = hit + what.size();
    }
}

// Byte offsets of the UTF-8 characters of a text.
std::vector<size_t> characterStarts(std::string_view text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    return starts;
}

} // namespace

PresetRange parsePresetLine(std::string_view line)
{
    std::string text(line);
    // The appended "-" makes sure the upper part has an end. "90-100" becomes "90-100-", giving
    // lower "90" and upper "100"; "95" becomes "95-", where no second "-" exists, so the upper
    // part is empty and reads "0"; in "1-2-3" the "3" is ignored.
    text += '-';
    const size_t first = text.find('-');
    const size_t second = text.find('-', first + 1);
    const std::string_view all(text);
    const std::string_view lowerPart = all.substr(0, first);
    const std::string_view upperPart =
        second == std::string::npos ? std::string_view() : all.substr(first + 1, second - first - 1);
    return {plainText(val(lowerPart)), plainText(val(upperPart))};
}

std::string presetSignature(const std::vector<std::string> &lines)
{
    std::string signature;
    for (size_t n = 0; n < lines.size() && n < static_cast<size_t>(kSieveRows); ++n) {
        const std::string compact = removeBlanks(lines[n]);
        if (compact.empty())
            continue;
        signature += compact;
        signature += '_';
    }
    return signature;
}

std::optional<std::string> presetNameFromCaption(std::string_view caption)
{
    const std::vector<size_t> starts = characterStarts(caption);
    if (starts.size() < 6)
        return std::nullopt;
    // The name runs from the third character up to, but not including, the fourth-to-last
    // character; a caption of exactly 6 characters gives an empty name.
    const size_t begin = starts[2];
    const size_t end = starts[starts.size() - 4];
    return std::string(caption.substr(begin, end - begin));
}

bool presetKeepsTargets(std::string_view typeCaption, std::string_view itemCaption)
{
    const std::string a = removeAll(typeCaption, "级配");
    const std::string b = removeAll(removeAll(itemCaption, "设计级配"), "使用");
    return a == b;
}

PresetOutcome applyPreset(const std::vector<std::string> &lines,
                          const std::array<std::string, kSieveRows> &lower,
                          const std::array<std::string, kSieveRows> &upper, bool keepTargets)
{
    PresetOutcome out;
    // The working copies start as the current texts, so the targets use the new limits for the
    // rows read from the file and the current ones for the rows after its last line.
    std::array<std::string, kSieveRows> newLower = lower;
    std::array<std::string, kSieveRows> newUpper = upper;
    for (size_t n = 0; n < lines.size() && n < static_cast<size_t>(kSieveRows); ++n) {
        try {
            PresetRange range = parsePresetLine(lines[n]);
            newLower[n] = range.lower;
            newUpper[n] = range.upper;
            out.lower[n] = std::move(range.lower);
            out.upper[n] = std::move(range.upper);
        } catch (const Failure &f) {
            out.failure = f.number();
            // The line number is counted from 1.
            out.failedLine = static_cast<int>(n) + 1;
            return out;
        }
    }
    if (!keepTargets)
        out.target = meanTargets(newLower, newUpper);
    return out;
}

} // namespace kx
