/*
 * Compares a face name with each kStyleSimulatedFonts entry after folding upper case to lower.
 * Only ASCII, Latin-1 and full-width Latin capitals fold, and a name of another length never
 * matches.
 */
#include "pdf/fonts/style_simulated.h"

namespace kx::pdf {
namespace {

char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  // 0xD7 is the multiplication sign, which has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;  // full-width A to Z
  return c;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace

bool IsStyleSimulatedName(std::u16string_view name) {
  for (auto simulated : kStyleSimulatedFonts) {
    if (EqualIgnoringCase(name, simulated)) return true;
  }
  return false;
}

}  // namespace kx::pdf
