/*
 * Keeps the first 36 bytes of 'hhea' for reading numberOfHMetrics, and copies the whole source
 * table unchanged on Save.
 */
#include "pdf/truetype/hhea_table.h"

#include <algorithm>

namespace kx::pdf::truetype {

void HorizontalHeaderClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  r.Require(0, kSize, "the 36-byte header");
  std::copy_n(r.bytes().begin(), kSize, horizontal_header_.begin());
}

uint32_t HorizontalHeaderClass::Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) {
  auto bytes = font.Slice(entry().offset, entry().length, "Table 'hhea'");
  StoreBytes(out, offset, bytes);
  mutable_entry().offset = offset;
  // No padding is added, so the returned end lies exactly entry().length bytes past the new
  // offset.
  return offset + entry().length;
}

}  // namespace kx::pdf::truetype
