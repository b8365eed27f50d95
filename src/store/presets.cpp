/*
 * Builds the preset list from the files of a folder. Each listed file with a usable name becomes
 * an entry named by the file name without its last four characters. Its signature comes from
 * presetSignature over at most kPresetLines lines, and only once the file has passed the size,
 * text and NUL checks. Two local UTF-8 helpers count characters and find where the last characters
 * begin, so names and line lengths are measured in characters rather than bytes.
 */
#include "presets.h"

#include "calc/preset.h"
#include "platform/files.h"

#include <algorithm>
#include <filesystem>

namespace kx {

namespace {

// Character count of valid UTF-8; std::string::npos when it is not valid.
std::size_t utf8Length(std::string_view s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The sequence length is taken from the high bits of the lead byte. A stray continuation
        // byte, or any other lead that fits no pattern, gives 0 and so npos. A sequence cut short
        // by the end of the text also gives npos.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return std::string::npos;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return std::string::npos;
        i += len;
    }
    return n;
}

// Byte offset where the last `count` characters of valid UTF-8 begin.
std::size_t startOfLastChars(std::string_view s, std::size_t count)
{
    std::size_t i = s.size();
    // The walk goes back, counting bytes that are not continuation bytes. For "AC-5.txt" and a
    // count of 4, it stops at byte 4 after ".txt", leaving the name "AC-5".
    while (count > 0 && i > 0) {
        --i;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            --count;
    }
    return i;
}

} // namespace

std::string presetCaption(std::string_view name) { return "使用" + std::string(name) + "设计级配"; }

std::vector<PresetEntry> readPresetFolder(const std::string &folder)
{
    std::vector<PresetEntry> out;
    for (const std::string &file : listFiles(folder)) {
        if (file.empty() || file.front() == '.')
            continue;
        const std::size_t chars = utf8Length(file);
        // A name of exactly four characters passes this test and gives an empty preset name.
        if (chars == std::string::npos || chars < 4)
            continue;
        PresetEntry e;
        e.file = file;
        e.name = file.substr(0, startOfLastChars(file, 4));
        const std::string path = joinPath(folder, file);
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // A file whose size cannot be read, or that is too large, keeps its entry with readable
        // false and an empty signature.
        if (!ec && size <= kMaxPresetFileBytes) {
            if (auto lines = readAnsiLines(path)) {
                const bool hasNul = std::any_of(lines->begin(), lines->end(), [](const std::string &l) {
                    return l.find('\0') != std::string::npos;
                });
                if (!hasNul) {
                    // Only the first lines count; an absurdly long one is taken as blank.
                    lines->resize(std::min<std::size_t>(lines->size(), kPresetLines));
                    for (auto &line : *lines) {
                        const std::size_t n = utf8Length(line);
                        // A line that is not valid UTF-8 or is too long is blanked in place rather
                        // than dropped, so the lines after it keep their positions.
                        if (n == std::string::npos || n > kMaxPresetLineChars)
                            line.clear();
                    }
                    e.readable = true;
                    e.signature = presetSignature(*lines);
                }
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace kx
