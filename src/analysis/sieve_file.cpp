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

namespace {

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

SieveFileLines readSieveFile(const std::string &path)
{
    SieveFileLines lines;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return lines;
    // A UTF-8 byte order mark names the encoding.
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::array<char, kBom.size()> head{};
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    const bool bom = file.gcount() == static_cast<std::streamsize>(head.size()) &&
                     std::string_view(head.data(), head.size()) == kBom;
    if (!bom) {
        file.clear();
        file.seekg(0);
    }

    // The raw bytes of the first 34 lines; a line that is too long or holds a NUL is dropped.
    std::array<std::optional<std::string>, kSieveFileLines> raw;
    int count = 0;
    std::string line;
    bool tooLong = false;
    bool afterCr = false; // an LF right after a CR ends nothing more
    const auto endLine = [&] {
        if (!tooLong && line.find('\0') == std::string::npos)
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

    // Without a byte order mark the lines decide between UTF-8 and GB18030.
    bool utf8 = bom;
    if (!bom) {
        int valid = 0;
        int invalid = 0;
        for (const auto &r : raw)
            if (r && !isAscii(*r))
                ++(isUtf8(*r) ? valid : invalid);
        utf8 = valid > invalid;
    }
    for (size_t k = 0; k < raw.size(); ++k) {
        if (!raw[k])
            continue;
        if (utf8) {
            if (isUtf8(*raw[k]))
                lines[k] = std::move(*raw[k]);
        } else if (auto text = gb18030ToUtf8(*raw[k])) {
            lines[k] = std::move(*text);
        }
    }
    return lines;
}

bool writeSieveFile(const std::string &path, const SieveFileLines &lines)
{
    return writeAnsiLines(path, std::vector<std::string>(lines.begin(), lines.end()));
}

} // namespace kx
