/*
 * Finds a designer colour name in a fixed table by linear scan, ignoring letter case, and returns
 * the first entry that matches. Names of desktop palette entries give SystemColor values. These
 * are negative, so ColorToRgb resolves them through its palette instead of reading them as
 * 0x00BBGGRR.
 */
#include "report/color_names.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace kx::report {

namespace {

// Several names share a value (clLtGray and clSilver, clDkGray and clGray), and palette index 25
// has no name. Only full names with the "cl" prefix match: "Blue" finds nothing.
constexpr std::pair<std::string_view, Color> kColorNames[] = {
    {"clNone", kClNone},
    {"clDefault", 0x20000000},
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", SystemColor(0)},
    {"clBackground", SystemColor(1)},
    {"clActiveCaption", SystemColor(2)},
    {"clInactiveCaption", SystemColor(3)},
    {"clMenu", SystemColor(4)},
    {"clWindow", SystemColor(5)},
    {"clWindowFrame", SystemColor(6)},
    {"clMenuText", SystemColor(7)},
    {"clWindowText", SystemColor(8)},
    {"clCaptionText", SystemColor(9)},
    {"clActiveBorder", SystemColor(10)},
    {"clInactiveBorder", SystemColor(11)},
    {"clAppWorkSpace", SystemColor(12)},
    {"clHighlight", SystemColor(13)},
    {"clHighlightText", SystemColor(14)},
    {"clBtnFace", SystemColor(15)},
    {"clBtnShadow", SystemColor(16)},
    {"clGrayText", SystemColor(17)},
    {"clBtnText", SystemColor(18)},
    {"clInactiveCaptionText", SystemColor(19)},
    {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)},
    {"cl3DLight", SystemColor(22)},
    {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)},
    {"clHotLight", SystemColor(26)},
    {"clGradientActiveCaption", SystemColor(27)},
    {"clGradientInactiveCaption", SystemColor(28)},
    {"clMenuHighlight", SystemColor(29)},
    {"clMenuBar", SystemColor(30)},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Lengths are compared first, so "clRed" never matches "clRedX". The unsigned char cast keeps
  // tolower defined for bytes above 0x7F, whose folding follows the current C locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<Color> ColorFromName(std::string_view name) {
  for (const auto& [known, color] : kColorNames) {
    // Case is ignored, so "CLBLUE" and "clblue" both give 0xFF0000.
    if (SameIgnoringCase(known, name)) return color;
  }
  return std::nullopt;
}

}  // namespace kx::report
