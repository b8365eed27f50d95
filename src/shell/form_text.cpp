#include "shell/form_text.h"

#include "base/failure.h"
#include "platform/dialogs.h"
#include "platform/files.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#ifndef KX_VERSION_MAJOR
#error "KX_VERSION_MAJOR, KX_VERSION_MINOR and KX_VERSION_REVISION come from the build"
#endif

namespace kx {

namespace {

// The fixed file-information record: signature, structure version, file
// version (major << 16 | minor, third << 16 | fourth) and our tag. The build's
// version a.b.c is the file version a.b.0.c.
struct FixedFileInfo {
    uint32_t signature;
    uint32_t strucVersion;
    uint32_t fileVersionMS;
    uint32_t fileVersionLS;
    char tag[8];
};
constexpr uint32_t kSignature = 0xFEEF04BDu;
constexpr uint32_t kStrucVersion = 0x00010000u;

[[gnu::used]] const volatile FixedFileInfo kVersionInfo = {
    kSignature,
    kStrucVersion,
    (uint32_t{KX_VERSION_MAJOR} << 16) | uint32_t{KX_VERSION_MINOR},
    uint32_t{KX_VERSION_REVISION},
    {'K', 'X', 'V', 'E', 'R', 'I', 'N', 'F'},
};

void putLe(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t getLe(const char *p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

} // namespace

std::optional<int> displayWidth(std::string_view utf8)
{
    const auto coded = utf8ToGb18030(utf8);
    if (!coded)
        return std::nullopt;
    // One pass over the code-page bytes: a byte below 0x80 is a character of
    // its own; a lead byte starts a double-byte code, or a four-byte code
    // (second byte a digit) that the code page has no double-byte code for.
    int width = 0;
    const std::string &b = *coded;
    for (size_t i = 0; i < b.size();) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c < 0x80 || i + 1 >= b.size()) {
            width += 1;
            i += 1;
        } else if (const auto c2 = static_cast<unsigned char>(b[i + 1]); c2 >= 0x30 && c2 <= 0x39) {
            width += 1;
            i += 4;
        } else {
            width += 2;
            i += 2;
        }
    }
    return width;
}

int zifuchangdu(std::string_view ming)
{
    if (auto w = displayWidth(ming))
        return *w;
    dialogs().message(QStringLiteral("Function zifuchangdu(ming$)错误,错误号:") + QString::number(kErrInvalidCall));
    return 0;
}

std::string versionText(unsigned major, unsigned minor, unsigned revision)
{
    return std::to_string(major) + "." + std::to_string(minor) + std::to_string(revision);
}

ProgramVersion programVersion()
{
    return {KX_VERSION_MAJOR, KX_VERSION_MINOR, KX_VERSION_REVISION};
}

std::string programCaption()
{
    const auto v = programVersion();
    return "Gradalis" + versionText(v.major, v.minor, v.revision);
}

std::string exe_banbenhao(const std::string &fullFileName)
{
    const std::string kMissing = "不存在";
    std::ifstream in(fullFileName, std::ios::binary);
    if (!in)
        return kMissing;
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The pattern is put together here, so that this code's own bytes never hold it whole.
    std::string head;
    putLe(head, kSignature);
    putLe(head, kStrucVersion);
    std::string tag = "FNIREVXK";
    std::reverse(tag.begin(), tag.end());
    const size_t recordSize = sizeof(FixedFileInfo);
    for (size_t at = bytes.find(head); at != std::string::npos; at = bytes.find(head, at + 1)) {
        if (at + recordSize > bytes.size())
            break;
        if (bytes.compare(at + 16, tag.size(), tag) != 0)
            continue;
        const uint32_t ms = getLe(bytes.data() + at + 8);
        const uint32_t ls = getLe(bytes.data() + at + 12);
        return versionText(ms >> 16, ms & 0xFFFF, ls & 0xFFFF);
    }
    return kMissing;
}

} // namespace kx
