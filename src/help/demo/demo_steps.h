#pragma once
// The demonstration's steps: designing one recipe from a new record to the
// printed sheet. Each step has a title, its explanation and a picture of the
// main window in that state, stepNN.png in the picture folder.
#include <span>
#include <string>

namespace kx::demo {

// The pictures' folder inside the help folder, beside the program.
inline constexpr const char *kPictureFolder = "演示";

struct Step {
    const char *title;
    const char *text;
};

// Every step, in order.
std::span<const Step> steps();

// The picture of step `number` (from 1): "step01.png", "step02.png", ...
std::string pictureName(int number);

} // namespace kx::demo
