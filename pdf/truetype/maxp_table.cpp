#include "pdf/truetype/maxp_table.h"

#include <algorithm>

namespace kx::pdf::truetype {

void MaximumProfileClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  r.Require(0, 6, "numGlyphs");
  // A version 0.5 profile is 6 bytes; what follows it is read as the rest of
  // the 32, never past the end of the font data.
  auto bytes = font.CopyPadded(entry().offset, kSize);
  std::copy(bytes.begin(), bytes.end(), max_profile_.begin());
}

uint32_t MaximumProfileClass::Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) {
  auto bytes = font.Slice(entry().offset, entry().length, "Table 'maxp'");
  StoreBytes(out, offset, bytes);
  mutable_entry().offset = offset;
  return offset + entry().length;
}

}  // namespace kx::pdf::truetype
