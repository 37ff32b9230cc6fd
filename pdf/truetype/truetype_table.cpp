/*
 * Gives the base table its default behaviour. Loading keeps nothing beyond the directory entry,
 * and saving copies the source bytes into the packed font at the given offset and repoints the
 * entry there. StoreDescriptor writes whatever offset Save last set, so it must come after Save.
 */
#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

std::string TagToString(uint32_t tag) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    auto c = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    if (c >= 0x20 && c < 0x7F) text[static_cast<size_t>(i)] = c;
  }
  return text;
}

void TrueTypeTable::Load(FontBytes&) {}

uint32_t TrueTypeTable::Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) {
  auto bytes = font.Slice(entry_.offset, entry_.length, "Table '" + TagString() + "'");
  StoreBytes(out, offset, bytes);
  // The next table starts on a 4-byte boundary: a length of 6 at offset 40 ends at 48, and the
  // resize zero-fills any shortfall up to that end.
  uint32_t end = offset + RoundUp4(entry_.length);
  if (out.size() < end) out.resize(end, 0);
  entry_.offset = offset;
  return end;
}

size_t TrueTypeTable::StoreDescriptor(std::vector<uint8_t>& out, size_t position) const {
  StoreU32(out, position, entry_.tag);
  StoreU32(out, position + 4, entry_.check_sum);
  StoreU32(out, position + 8, entry_.offset);
  StoreU32(out, position + 12, entry_.length);
  return position + 16;
}

TableReader TrueTypeTable::Reader(const FontBytes& font) const {
  return TableReader(font.Slice(entry_.offset, entry_.length, "Table '" + TagString() + "'"), TagString());
}

}  // namespace kx::pdf::truetype
