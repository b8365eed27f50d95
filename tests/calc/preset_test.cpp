/*
 * Tests the preset-limit import, the sheet's popup and stop-switch helpers, and colour conversion.
 * A preset is a list of lines, one per sieve row, each holding "lower-upper". Those lines feed the
 * signature, the caption comparison and applyPreset. applyPreset writes limits row by row and then
 * recomputes targets as means unless they are kept, stopping at a line that overflows. The popup
 * functions pick a menu and item from numbers and a flag, and toRgb and fromRgb convert the stored
 * colour constants.
 */
#include "base/colour.h"
#include "base/failure.h"
#include "calc/menus.h"
#include "calc/preset.h"

#include <gtest/gtest.h>

using namespace kx;

// Spaces and tabs are ignored, and the first '-' after the start splits the parts. A missing part
// reads 0, and text after a second '-' is dropped. Numbers are rewritten in plain form, so "2.50"
// becomes "2.5".
TEST(Preset, LineParsing)
{
    struct Case {
        const char *line, *lower, *upper;
    } cases[] = {
        {"90-100", "90", "100"}, {"35 - 60", "35", "60"}, {"", "0", "0"},   {"100", "100", "0"},
        {"-5-10", "0", "5"},     {"1-2-3", "1", "2"},     {"2.50-7", "2.5", "7"}, {"abc-x", "0", "0"},
        {" 4 -\t8", "4", "8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parsePresetLine(c.line), (PresetRange{c.lower, c.upper})) << c.line;
    EXPECT_THROW(parsePresetLine("1e999-5"), Failure);
}

// Lines holding only spaces are skipped. Kept lines lose their spaces and each gets a trailing
// '_'. Only the first fifteen lines count, so the sixteenth line "9-9" is absent.
TEST(Preset, Signature)
{
    EXPECT_EQ(presetSignature({"100-100", "90 - 100", "  ", "68-85"}), "100-100_90-100_68-85_");
    EXPECT_EQ(presetSignature({"\t"}), "\t_"); // only blanks make a line blank
    std::vector<std::string> sixteen(16, "1-2");
    sixteen[0] = "";
    sixteen[15] = "9-9";
    std::string expected;
    for (int i = 0; i < 14; ++i)
        expected += "1-2_";
    EXPECT_EQ(presetSignature(sixteen), expected);
}

// A caption carrying both markers yields the text between them, possibly empty, and one without
// the pattern gives nullopt. The type's name must match the caption's name exactly, case included.
TEST(Preset, CaptionNameAndTypeComparison)
{
    EXPECT_EQ(presetNameFromCaption("使用AC-13设计级配"), "AC-13");
    EXPECT_EQ(presetNameFromCaption("使用设计级配"), "");
    EXPECT_EQ(presetNameFromCaption("使用级配"), std::nullopt);

    EXPECT_TRUE(presetKeepsTargets("AC-13级配", "使用AC-13设计级配"));
    EXPECT_FALSE(presetKeepsTargets("未知级配", "使用AC-13设计级配"));
    EXPECT_FALSE(presetKeepsTargets("ac-13级配", "使用AC-13设计级配"));
    EXPECT_FALSE(presetKeepsTargets("AC-13级配", "使用SMA-13设计级配"));
}

TEST(Preset, ApplyLines)
{
    std::array<std::string, kSieveRows> lower, upper;
    lower.fill("1");
    upper.fill("3");

    // Twelve lines: rows 13..15 keep their limits, targets are the means of all rows.
    std::vector<std::string> lines(12, "35 - 60");
    lines[0] = "100";
    PresetOutcome out = applyPreset(lines, lower, upper, false);
    EXPECT_EQ(out.failure, 0);
    EXPECT_EQ(out.lower[0], "100");
    EXPECT_EQ(out.upper[0], "0");
    EXPECT_EQ(out.lower[11], "35");
    EXPECT_EQ(out.upper[11], "60");
    EXPECT_FALSE(out.lower[12] || out.upper[14]);
    EXPECT_EQ(out.target[0], "50.0");
    EXPECT_EQ(out.target[11], "47.5");
    EXPECT_EQ(out.target[14], "2.0");

    // Twenty lines: only fifteen rows; the targets kept when the type matched.
    out = applyPreset(std::vector<std::string>(20, "2-8"), lower, upper, true);
    EXPECT_EQ(out.lower[14], "2");
    for (const auto &t : out.target)
        EXPECT_FALSE(t.has_value());

    // An empty file changes nothing but the targets.
    out = applyPreset({}, lower, upper, false);
    EXPECT_FALSE(out.lower[0].has_value());
    EXPECT_EQ(out.target[0], "2.0");

    // A number beyond the double range on line 3: lines 1, 2 stay written.
    out = applyPreset({"1-2", "3-4", "5-1e999", "7-8"}, lower, upper, false);
    EXPECT_EQ(out.failure, kErrOverflow);
    EXPECT_EQ(out.failedLine, 3);
    EXPECT_EQ(out.lower[1], "3");
    EXPECT_FALSE(out.lower[2] || out.lower[3] || out.target[0]);
}

TEST(SheetMenus, PopupChoice)
{
    const PopupChoice none{};
    const PopupChoice jisuan{Popup::Jisuan, 0};
    const PopupChoice rescale{Popup::Kuangzhuanhuan, 0};
    // Only a second argument of 2 opens a menu; 1 or 4 gives none. The flag chooses Kuangzhuanhuan
    // over Jisuan for the identifiers that offer it.
    EXPECT_EQ(popupForPlain(2), jisuan);
    EXPECT_EQ(popupForPlain(1), none);
    EXPECT_EQ(popupForPlain(4), none);
    EXPECT_EQ(popupForHecheng(20, 2, true), rescale);
    EXPECT_EQ(popupForHecheng(20, 2, false), jisuan);
    EXPECT_EQ(popupForHecheng(5, 2, true), jisuan);
    EXPECT_EQ(popupForHecheng(20, 1, true), none);
    EXPECT_EQ(popupForLabel2(46, 2, true), rescale);
    EXPECT_EQ(popupForLabel2(46, 2, false), jisuan);
    EXPECT_EQ(popupForLabel2(28, 2, false), (PopupChoice{Popup::Fuzhicang, 1}));
    EXPECT_EQ(popupForLabel2(40, 2, true), (PopupChoice{Popup::Fuzhicang, 7}));
    EXPECT_EQ(popupForLabel2(29, 2, true), jisuan);
    EXPECT_EQ(popupForLabel2(18, 2, true), jisuan); // the hot-bin frame's 7#矿粉
    EXPECT_EQ(popupForLabel2(28, 4, true), none);
    EXPECT_EQ(popupForCheck2(2, 2), (PopupChoice{Popup::Fuzhicang, 2}));
    EXPECT_EQ(popupForCheck2(2, 1), none);

    EXPECT_EQ(fuzhicangCaptions(3),
              (std::array<std::string, 2>{"复制3#仓筛分数据(&S)", "3#仓使用“粘贴板”筛分数据(&T)"}));
}

TEST(SheetMenus, StopSwitchProportion)
{
    // A value comes back only when the first flag is set. The second flag set gives "停用". The
    // second flag clear gives "0", but only if the text is exactly "停用" with no spaces.
    EXPECT_EQ(stopSwitchProportion(true, true, "25"), "停用");
    EXPECT_EQ(stopSwitchProportion(true, false, "停用"), "0");
    EXPECT_EQ(stopSwitchProportion(true, false, " 停用"), std::nullopt);
    EXPECT_EQ(stopSwitchProportion(true, false, "25"), std::nullopt);
    EXPECT_EQ(stopSwitchProportion(false, true, "25"), std::nullopt);
    EXPECT_EQ(stopSwitchProportion(false, false, "停用"), std::nullopt);
}

TEST(Colour, BgrValuesToRgb)
{
    // The constants are stored with blue in the low byte, and toRgb reorders them. fromRgb is the
    // inverse.
    EXPECT_EQ(toRgb(kSalmon), (Rgb{255, 161, 161}));
    EXPECT_EQ(toRgb(kRed), (Rgb{255, 0, 0}));
    EXPECT_EQ(toRgb(kDarkBlue), (Rgb{0, 0, 192}));
    EXPECT_EQ(toRgb(kOrange), (Rgb{255, 128, 0}));
    EXPECT_EQ(toRgb(kLavender), (Rgb{240, 230, 244}));
    EXPECT_EQ(fromRgb(255, 161, 161), kSalmon);
}
