#include "analysis/sieve_file.h"

#include "platform/files.h"

#include <fstream>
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

SieveFileLines readSieveFile(const std::string &path)
{
    SieveFileLines lines;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return lines;
    std::string bytes(kSieveFileMaxBytes + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    const bool cut = bytes.size() > kSieveFileMaxBytes;
    if (cut)
        bytes.resize(kSieveFileMaxBytes);

    std::size_t start = 0;
    for (int k = 0; k < kSieveFileLines && start < bytes.size(); ++k) {
        std::size_t end = bytes.find('\n', start);
        const bool complete = end != std::string::npos;
        if (!complete)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        if (!complete && cut)
            break; // the rest of this line lies past the limit
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos)
            continue;
        if (auto text = gb18030ToUtf8(line))
            lines[k] = std::move(*text);
    }
    return lines;
}

bool writeSieveFile(const std::string &path, const SieveFileLines &lines)
{
    return writeAnsiLines(path, std::vector<std::string>(lines.begin(), lines.end()));
}

} // namespace kx
