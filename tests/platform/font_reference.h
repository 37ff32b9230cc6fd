#pragma once
// Reference values of a font file read independently with fontTools.

#include <map>
#include <string>
#include <vector>

namespace kx::test {

struct GlyphReference {
  int glyph = 0;
  int advance = 0;  // at em 1000
};

struct FontReference {
  std::map<std::string, long> values;  // metric name -> value at em 1000
  std::map<char32_t, GlyphReference> cmap;
  long at(const std::string& key) const;
  GlyphReference glyph(char32_t code) const;
};

// Runs tests/fixtures/platform/font_reference.py; fails the calling test when
// python3 or fontTools is missing.
FontReference ReadFontReference(const std::string& font_path, const std::vector<char32_t>& codes = {});

}  // namespace kx::test
