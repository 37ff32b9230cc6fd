/*
 * Classifies code points and derives two UTF-16 forms from them. DisplayUnit swaps unit for unit
 * so a line keeps its length and its shaping clusters, while Extract drops units and judges a
 * surrogate pair as one code point.
 */
#include "platform/unicode_text.h"

namespace kx::platform {

bool IsDefaultIgnorable(char32_t c) {
  // 0x00AD is the lowest ignorable code point, so everything below it returns before the long
  // test.
  if (c < 0x00AD) return false;  // the common case: ASCII and Latin-1 letters
  return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
         (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

char16_t DisplayUnit(char16_t unit) {
  if (!IsControl(unit)) return unit;
  return unit == u'\t' ? u' ' : u'\u200B';
}

bool NeedsDisplayForm(std::u16string_view text) {
  for (char16_t unit : text) {
    if (IsControl(unit)) return true;
  }
  return false;
}

namespace {

std::u16string Extract(std::u16string_view text, bool keep_joiners) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate followed by a low one is judged whole: D834 DD73 gives 0x1D173, which is
    // ignorable and dropped. An unpaired surrogate falls through, matches neither class, and is
    // kept.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      const char32_t c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      if (!IsDefaultIgnorable(c)) out.append(text.substr(i, 2));
      ++i;
      continue;
    }
    if (unit == u'\t') {
      out.push_back(u' ');
    } else if (keep_joiners && (unit == u'\u200C' || unit == u'\u200D')) {
      out.push_back(unit);
    } else if (!IsControl(unit) && !IsDefaultIgnorable(unit)) {
      out.push_back(unit);
    }
  }
  return out;
}

}  // namespace

std::u16string ExtractableText(std::u16string_view text) { return Extract(text, false); }

std::u16string ActualText(std::u16string_view text) { return Extract(text, true); }

}  // namespace kx::platform
