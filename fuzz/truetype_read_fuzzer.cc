// Reads every font of the input: finding the fonts, the directory, every
// table, the checksums. Contract: nothing worse than a TrueTypeError.

#include <cstddef>
#include <cstdint>

#include "pdf/truetype/truetype_collection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx::pdf::truetype;
  try {
    TrueTypeCollection collection([](const std::string&, const std::string&) {});
    collection.Initialize(data, size);
    for (const auto& font : collection.fonts_collection()) {
      try {
        font->PrepareFont(TrueTypeCollection::SkipList());
        font->name_table()->GetNameString(4);
        uint32_t glyphs = font->profile()->num_glyphs();
        for (uint32_t g = 0; g < glyphs && g < 512; ++g) {
          uint32_t offset = 0;
          uint16_t length = font->index_to_location()->GetGlyph(g, *font->font_header(), &offset);
          if (length != 0) font->glyph_table()->CheckGlyph(offset, length);
        }
      } catch (const TrueTypeError&) {
      }
    }
  } catch (const TrueTypeError&) {
  }
  return 0;
}
