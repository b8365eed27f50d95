#include "analysis/sieve_file.h"

#include "platform/files.h"

#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace kx {

const char *sieveFileName() { return "shaifen.qsd"; }

SieveFileLines sieveFileLines(const std::array<SieveGroupInput, 2> &in)
{
    SieveFileLines lines;
    lines[0] = in[0].m0;
    lines[1] = in[1].m0;
    for (int i = 0; i < kSieveCalcRows; ++i) {
        lines[2 + 2 * i] = in[0].m1[i];
        lines[3 + 2 * i] = in[1].m1[i];
    }
    return lines;
}

std::array<SieveGroupInput, 2> sieveInputsFromLines(const SieveFileLines &lines)
{
    std::array<SieveGroupInput, 2> in;
    in[0].m0 = lines[0];
    in[1].m0 = lines[1];
    for (int i = 0; i < kSieveCalcRows; ++i) {
        in[0].m1[i] = lines[2 + 2 * i];
        in[1].m1[i] = lines[3 + 2 * i];
    }
    return in;
}

SieveLineFault sieveLineFault(std::string_view text)
{
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return SieveLineFault::NotOneLine;
    const auto bytes = utf8ToGb18030(text);
    if (!bytes || gb18030ToUtf8(*bytes) != text)
        return SieveLineFault::NoCode;
    return bytes->size() > kSieveFileMaxLineBytes ? SieveLineFault::TooLong : SieveLineFault::None;
}

SieveFileLines readSieveFile(const std::string &path)
{
    SieveFileLines lines;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return lines;

    // The raw bytes of the first 34 lines; a line that is too long is dropped.
    std::array<std::optional<std::string>, kSieveFileLines> raw;
    int count = 0;
    std::string line;
    bool tooLong = false;
    bool afterCr = false; // an LF right after a CR ends nothing more
    const auto endLine = [&] {
        if (!tooLong)
            raw[static_cast<size_t>(count)] = std::move(line);
        ++count;
        line.clear();
        tooLong = false;
    };
    std::array<char, 16384> buffer;
    while (count < kSieveFileLines && file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<size_t>(file.gcount());
        for (size_t i = 0; i < got && count < kSieveFileLines; ++i) {
            const char c = buffer[i];
            const bool lfAfterCr = afterCr && c == '\n';
            afterCr = c == '\r';
            if (lfAfterCr)
                continue;
            if (c == '\r' || c == '\n')
                endLine();
            else if (line.size() < kSieveFileMaxLineBytes)
                line += c;
            else
                tooLong = true;
        }
    }
    if (count < kSieveFileLines && (!line.empty() || tooLong))
        endLine(); // the last line, without a line end

    // Every file the program writes is GB18030, and its bytes can be UTF-8
    // as well, even begin like a byte order mark. So the file is UTF-8 only
    // when a line cannot be GB18030 but is UTF-8.
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::array<std::optional<std::string>, kSieveFileLines> gb;
    bool utf8 = false;
    for (size_t k = 0; k < raw.size(); ++k) {
        if (!raw[k])
            continue;
        gb[k] = gb18030ToUtf8(*raw[k]);
        if (k == 0 && std::string_view(*raw[k]).substr(0, kBom.size()) == kBom)
            raw[k]->erase(0, kBom.size()); // GB18030 has read it
        utf8 = utf8 || (!gb[k] && isUtf8(*raw[k]));
    }
    for (size_t k = 0; k < raw.size(); ++k) {
        std::optional<std::string> text = utf8 ? (raw[k] && isUtf8(*raw[k]) ? raw[k] : std::nullopt) : gb[k];
        // Only what a save writes back the same: the limit holds both ways.
        if (text && sieveLineFault(*text) == SieveLineFault::None)
            lines[k] = std::move(*text);
    }
    return lines;
}

SieveFileWrite writeSieveFile(const std::string &path, const SieveFileLines &lines)
{
    for (size_t k = 0; k < lines.size(); ++k)
        if (const SieveLineFault fault = sieveLineFault(lines[k]); fault != SieveLineFault::None)
            return {false, static_cast<int>(k), fault};
    return {writeAnsiLines(path, std::vector<std::string>(lines.begin(), lines.end()))};
}

} // namespace kx
