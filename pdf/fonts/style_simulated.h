#pragma once
// The faces whose bold and italic the writer draws itself (stroked and slanted
// text): they have no bold or italic face of their own.

#include <array>
#include <string_view>

#include "report/report_font.h"

namespace kx::pdf {

inline constexpr std::array<std::u16string_view, 5> kStyleSimulatedFonts = {
    u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF",        // MS Gothic, full-width letters
    u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",  // MS PGothic
    u"\uFF2D\uFF33 \u660E\u671D",                    // MS Mincho
    u"\uFF2D\uFF33 \uFF30\u660E\u671D",              // MS PMincho
    u"MS UI Gothic",
};

// Whether the face name is one of kStyleSimulatedFonts, letter case ignored (ASCII,
// Latin-1 and full-width Latin letters).
bool IsStyleSimulatedName(std::u16string_view name);

inline bool IsStyleSimulatedFont(const report::ReportFont& font) { return IsStyleSimulatedName(font.name); }

}  // namespace kx::pdf
