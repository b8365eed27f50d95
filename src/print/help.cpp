/*
 * Builds the paths of the help folder's demonstration program and description text under a given
 * program folder, and composes the about text from a version string. Keeps fixed lists of absolute
 * paths where a calculator or a text viewer may be installed, in order of preference.
 * `firstInstalled` picks the first path that a caller's test accepts, and
 * `calculatorMinimisedArguments` gives the extra start arguments for the chosen calculator.
 */
#include "print/help.h"

#include "platform/files.h"

namespace kx::help {

std::string demoProgramPath(const std::string &programFolder)
{
    return joinPath(joinPath(programFolder, kHelpFolder), kDemoProgram);
}

std::string descriptionPath(const std::string &programFolder)
{
    return joinPath(joinPath(programFolder, kHelpFolder), kDescriptionText);
}

std::string aboutText(const std::string &version)
{
    return std::string("  Gradalis") + '\r' + '\r' + "  版本号: " + version + '\r';
}

const std::vector<std::string> &calculatorCandidates()
{
    // The function-local static is built once, on the first call, so the returned reference stays
    // valid for the rest of the program.
    static const std::vector<std::string> list = {
        "/usr/bin/gnome-calculator", "/usr/bin/kcalc",        "/usr/bin/mate-calc", "/usr/bin/galculator",
        "/usr/bin/qalculate-gtk",    "/usr/bin/speedcrunch", "/usr/bin/xcalc",
    };
    return list;
}

const std::vector<std::string> &textViewerCandidates()
{
    static const std::vector<std::string> list = {
        "/usr/bin/gnome-text-editor", "/usr/bin/gedit",  "/usr/bin/kate",       "/usr/bin/kwrite",
        "/usr/bin/mousepad",          "/usr/bin/pluma",  "/usr/bin/xed",        "/usr/bin/featherpad",
        "/usr/bin/leafpad",           "/usr/bin/xdg-open",
    };
    return list;
}

std::vector<std::string> calculatorMinimisedArguments(const std::string &calculator)
{
    // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole string is the
    // name: "xcalc" and "/usr/bin/xcalc" both give "xcalc".
    const std::string name = calculator.substr(calculator.find_last_of('/') + 1);
    if (name == "xcalc")
        return {"-iconic"};
    return {};
}

std::optional<std::string> firstInstalled(const std::vector<std::string> &candidates,
                                          const std::function<bool(const std::string &)> &installed)
{
    // The list's order is the preference, and the test runs on each candidate until one passes. An
    // empty list returns nullopt without calling it.
    for (const std::string &c : candidates)
        if (installed(c))
            return c;
    return std::nullopt;
}

} // namespace kx::help
