#pragma once
// Report colours: 0x00BBGGRR values as the report designer stores them, with the
// "no colour" marker and the negative system-colour values of the desktop palette.

#include <cstdint>

namespace kx::report {

using Color = std::int32_t;

inline constexpr Color kClNone = 0x1FFFFFFF;
inline constexpr Color kClBlack = 0x000000;
inline constexpr Color kClWhite = 0xFFFFFF;
inline constexpr Color kClRed = 0x0000FF;
inline constexpr Color kClLime = 0x00FF00;
inline constexpr Color kClBlue = 0xFF0000;
inline constexpr Color kClGray = 0x808080;
inline constexpr Color kClSilver = 0xC0C0C0;
inline constexpr Color kClYellow = 0x00FFFF;
inline constexpr Color kClNavy = 0x800000;

// System colours are 0xFF000000 | index of the desktop palette entry.
inline constexpr Color SystemColor(int index) { return static_cast<Color>(0xFF000000u | static_cast<std::uint32_t>(index)); }
inline constexpr Color kClWindowText = SystemColor(8);
inline constexpr Color kClWindow = SystemColor(5);
inline constexpr Color kClBtnFace = SystemColor(15);
inline constexpr Color kClHighlight = SystemColor(13);

inline constexpr bool IsSystemColor(Color c) { return c < 0; }

// The colour as 0x00BBGGRR: system colours become the palette's current value
// (the classic desktop scheme; we have no live desktop palette to ask).
std::uint32_t ColorToRgb(Color c);

inline constexpr std::uint8_t RedOf(std::uint32_t rgb) { return rgb & 0xFF; }
inline constexpr std::uint8_t GreenOf(std::uint32_t rgb) { return (rgb >> 8) & 0xFF; }
inline constexpr std::uint8_t BlueOf(std::uint32_t rgb) { return (rgb >> 16) & 0xFF; }

}  // namespace kx::report
