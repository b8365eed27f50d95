#include "support/fixture_db.h"
#include "shell/form_text.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kx;

namespace {

// A file holding a fixed file-information record for version a.b.c.d, with noise around it.
std::string fileWithVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    auto le = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string bytes = "\x7f" "ELF some code bytes";
    bytes += le(0xFEEF04BD) + le(0x00010000) + "XXXXXXXXXXXXXXXX"; // a signature without our tag
    bytes += le(0xFEEF04BD) + le(0x00010000) + le(a << 16 | b) + le(c << 16 | d) + "KXVERINF";
    bytes += "trailing data";
    return bytes;
}

std::string write(const std::filesystem::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

} // namespace

TEST(Zifuchangdu, CountsDoubleByteCharactersTwice)
{
    const struct {
        const char *text;
        int width;
    } cases[] = {
        {"", 0},
        {"abc 12", 6},
        {"记录: 1/20", 10},       // two double-byte characters among eight
        {"筛底", 4},
        {"７#", 3},                // full-width digit: double-byte
        {"\xF0\x9F\x98\x80", 1},   // U+1F600 has no double-byte code: one cell, as "?"
        {"é", 2},                  // in the code page as a double-byte code
    };
    for (const auto &c : cases)
        EXPECT_EQ(zifuchangdu(c.text), c.width) << c.text;
}

TEST(Zifuchangdu, BrokenTextShowsTheErrorAndGivesZero)
{
    test::ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("Function zifuchangdu(ming$)错误,错误号:5"));
    EXPECT_EQ(zifuchangdu("ab\xFF"), 0);
}

TEST(Version, TextJoinsMinorAndRevision)
{
    EXPECT_EQ(versionText(5, 6, 0), "5.60");
    EXPECT_EQ(versionText(5, 1, 2), "5.12");
    EXPECT_EQ(versionText(10, 0, 15), "10.015");
    EXPECT_EQ(programCaption(), "Gradalis5.60"); // the build's version 5.6.0
}

TEST(Version, ExeBanbenhaoReadsTheFixedRecord)
{
    const auto dir = test::freshDir("version");
    EXPECT_EQ(exe_banbenhao(write(dir / "a.bin", fileWithVersion(5, 6, 0, 0))), "5.60");
    EXPECT_EQ(exe_banbenhao(write(dir / "b.bin", fileWithVersion(1, 2, 3, 45))), "1.245");
    EXPECT_EQ(exe_banbenhao(write(dir / "plain.txt", "no version information here")), "不存在");
    EXPECT_EQ(exe_banbenhao(write(dir / "empty", "")), "不存在");
    EXPECT_EQ(exe_banbenhao((dir / "missing").string()), "不存在");
    // A program built with the window carries the build's version.
    EXPECT_EQ(exe_banbenhao("/proc/self/exe"), "5.60");
}
