#include "pdf/truetype/post_table.h"

#include <algorithm>

namespace kx::pdf::truetype {

void PostScriptClass::Load(FontBytes& font) {
  // A table shorter than the header is read on into what follows it, never
  // past the end of the font data.
  auto bytes = font.CopyPadded(entry().offset, kSize);
  std::copy(bytes.begin(), bytes.end(), post_script_.begin());
}

uint32_t PostScriptClass::Save(const FontBytes&, std::vector<uint8_t>& out, uint32_t offset) {
  auto header = post_script_;
  header[0] = 0x00;
  header[1] = 0x03;
  header[2] = 0x00;
  header[3] = 0x00;
  StoreBytes(out, offset, header);
  mutable_entry().offset = offset;
  mutable_entry().length = kSize;
  return offset + kSize;
}

}  // namespace kx::pdf::truetype
