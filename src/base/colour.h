#pragma once
// Colours of the recipe sheet. The sheet keeps colours as 32-bit values
// 0x00BBGGRR (red in the low byte); this is the one place that turns such a
// value into its red, green and blue parts.
#include <cstdint>

namespace kx {

using BgrColour = std::uint32_t;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend constexpr bool operator==(const Rgb &, const Rgb &) = default;
};

constexpr Rgb toRgb(BgrColour value)
{
    return Rgb{static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
               static_cast<int>((value >> 16) & 0xFFu)};
}

constexpr BgrColour fromRgb(int r, int g, int b)
{
    return (static_cast<BgrColour>(b & 0xFF) << 16) | (static_cast<BgrColour>(g & 0xFF) << 8) |
           static_cast<BgrColour>(r & 0xFF);
}

// The colours that the calculation gives to values and their cells.
inline constexpr BgrColour kRed = 0x0000FF;
inline constexpr BgrColour kSalmon = 0xA1A1FF; // RGB 255, 161, 161
inline constexpr BgrColour kDarkBlue = 0xC00000;
inline constexpr BgrColour kLightYellow = 0x80FFFF;
inline constexpr BgrColour kPink = 0xC0C0FF;
inline constexpr BgrColour kOrange = 0x0080FF;
inline constexpr BgrColour kMagenta = 0xFF00FF;
inline constexpr BgrColour kLavender = 0xF4E6F0;

} // namespace kx
