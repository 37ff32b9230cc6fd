// Packs the input font. The glyphs to keep and the style come from the last
// bytes of the input, which stay part of the font data, so a plain font file
// is a useful seed. Contract: nothing worse than a TrueTypeError.

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "pdf/truetype/truetype_collection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx::pdf::truetype;
  if (size == 0) return 0;
  // Up to 16 glyph indices, one per trailing byte; the last byte also picks
  // bold and italic.
  std::vector<uint16_t> glyphs;
  for (size_t i = 0; i < 16 && i < size; ++i) glyphs.push_back(data[size - 1 - i]);
  bool bold = (data[size - 1] & 0x40) != 0;
  bool italic = (data[size - 1] & 0x80) != 0;
  try {
    TrueTypeCollection collection([](const std::string&, const std::string&) {});
    collection.Initialize(data, size);
    std::vector<uint8_t> packed = collection.PackFont(u"Arial", bold, italic, glyphs);
    if (!packed.empty()) {
      // A packed font must read back without error.
      try {
        TrueTypeCollection reread([](const std::string&, const std::string&) {});
        reread.Initialize(packed);
        reread.fonts_collection().at(0)->PrepareFont();
      } catch (const TrueTypeError&) {
        std::abort();
      }
    }
  } catch (const TrueTypeError&) {
  }
  return 0;
}
