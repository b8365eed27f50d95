/*
 * Checks the help module's fixed outputs: the exact bytes of the about text, how the demo and
 * description paths are joined to a program folder, and how calculator and text-viewer programs
 * are chosen. Candidates must be absolute paths and are picked by an injected existence test. Only
 * one calculator gets a minimised-start argument.
 */
#include "help/help.h"
#include "help/help_settings.h"

#include <gtest/gtest.h>

using namespace kx::help;

TEST(Help, AboutTextBytes)
{
    const std::string expected = "  Gradalis\r\r  \xE7\x89\x88\xE6\x9C\xAC\xE5\x8F\xB7: 5.60\r"; // 版本号 in UTF-8
    EXPECT_EQ(aboutText("5.60"), expected);
}

TEST(Help, PathsJoinOnceAndStayUnquoted)
{
    EXPECT_EQ(demoProgramPath("/opt/my app"), "/opt/my app/帮助/Gradalis演示");
    // A trailing slash on the folder gives the same path as none, so the separator is never
    // doubled.
    EXPECT_EQ(demoProgramPath("/opt/my app/"), "/opt/my app/帮助/Gradalis演示");
    EXPECT_EQ(descriptionPath("/"), "/帮助/Gradalis功能介绍.txt");
}

TEST(Help, ProgramsAreFoundByAbsolutePath)
{
    for (const auto *list : {&calculatorCandidates(), &textViewerCandidates()})
        for (const std::string &c : *list)
            EXPECT_EQ(c.front(), '/') << c;
    // The predicate stands in for the file-system check, so when no candidate is present the
    // result is nullopt.
    EXPECT_EQ(firstInstalled(calculatorCandidates(), [](const std::string &) { return false; }), std::nullopt);
    EXPECT_EQ(firstInstalled(calculatorCandidates(), [](const std::string &p) { return p == "/usr/bin/xcalc"; }),
              "/usr/bin/xcalc");
}

TEST(Help, TheCalculatorStartsMinimisedWhereItCanBeAsked)
{
    EXPECT_EQ(calculatorMinimisedArguments("/usr/bin/xcalc"), std::vector<std::string>{"-iconic"});
    for (const std::string &c : calculatorCandidates())
        if (c != "/usr/bin/xcalc") {
            EXPECT_TRUE(calculatorMinimisedArguments(c).empty()) << c;
        }
}
