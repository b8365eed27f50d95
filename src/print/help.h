#pragma once
// What the Help menu starts and shows, without widgets: the files it ships in
// the help folder, the about text, and the desktop programs it looks for.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kx::help {

inline constexpr const char *kHelpFolder = "帮助";
inline constexpr const char *kDemoProgram = "Gradalis演示";
inline constexpr const char *kDescriptionText = "Gradalis功能介绍.txt";
// The demonstration program opens as an icon when given this argument; the
// menu starts it so.
inline constexpr const char *kStartMinimised = "--minimised";
inline constexpr const char *kContactTitle = "联系方式...";
inline constexpr const char *kAboutTitle = "关于Gradalis...";

// <folder>/帮助/Gradalis演示 and <folder>/帮助/Gradalis功能介绍.txt.
std::string demoProgramPath(const std::string &programFolder);
std::string descriptionPath(const std::string &programFolder);

// "  Gradalis" CR CR "  版本号: " version CR; each line ends in a lone carriage return.
std::string aboutText(const std::string &version);

// The usual places of the desktop's calculator and text viewer, by absolute path.
const std::vector<std::string> &calculatorCandidates();
const std::vector<std::string> &textViewerCandidates();

// The arguments that start the calculator minimised, where it has its own
// option for that (xcalc: -iconic); none for the others.
std::vector<std::string> calculatorMinimisedArguments(const std::string &calculator);

// The first candidate that `installed` accepts, if any.
std::optional<std::string> firstInstalled(const std::vector<std::string> &candidates,
                                          const std::function<bool(const std::string &)> &installed);

} // namespace kx::help
