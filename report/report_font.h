#pragma once
// A font as the report designer sets it on a view.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/color.h"

namespace kx::report {

enum FontStyleBit : unsigned { kFsBold = 1, kFsItalic = 2, kFsUnderline = 4, kFsStrikeOut = 8 };

inline constexpr int kDefaultCharset = 1;

struct ReportFont {
  std::u16string name = u"Arial";
  // Pixels at 96 per inch; negative is the character height (em), positive the cell height.
  int height = -13;
  unsigned style = 0;
  Color color = kClBlack;
  int charset = kDefaultCharset;

  bool bold() const { return style & kFsBold; }
  bool italic() const { return style & kFsItalic; }

  // Whole points, rounded half away from zero as the designer shows them (-23 px is 17 pt).
  int Size() const {
    const int h = std::abs(height);
    return (h * 72 * 2 + 96) / (96 * 2);
  }
  void SetSize(int points) { height = -((points * 96 * 2 + 72) / (72 * 2)); }
  // Character (em) height in report pixels.
  double EmPixels() const { return std::abs(height); }

  bool operator==(const ReportFont&) const = default;
};

}  // namespace kx::report
