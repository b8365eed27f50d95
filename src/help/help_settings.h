#pragma once
// The Help menu's two settings: the product's home page and the text of the
// contact box. Nothing else of the menu is configurable.

namespace kx::help {

inline constexpr const char *kHomePage = "https://www.gradalis.cn/";
inline constexpr const char *kContactText =
    "Gradalis 级配设计软件\r\r"
    "技术支持: support@gradalis.cn\r"
    "软件主页: https://www.gradalis.cn/";

} // namespace kx::help
