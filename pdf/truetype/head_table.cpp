/*
 * Reads the 54-byte font header into a FontHeader and writes it back field by field. Load also
 * zeroes checkSumAdjustment in the source data, while keeping the stored value in the struct.
 * SaveFontHeader stores whatever adjustment its caller passes, at the table entry's current
 * offset.
 */
#include "pdf/truetype/head_table.h"

namespace kx::pdf::truetype {

void FontHeaderClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  r.Require(0, kSize, "the 54-byte header");
  FontHeader& h = font_header_;
  h.version = r.U32(0);
  h.font_revision = r.U32(4);
  h.check_sum_adjustment = r.U32(8);
  h.magic_number = r.U32(12);
  h.flags = r.U16(16);
  h.units_per_em = r.U16(18);
  // Both created and modified are stored as two big-endian 32-bit halves, high half first.
  h.created = static_cast<uint64_t>(r.U32(20)) << 32 | r.U32(24);
  h.modified = static_cast<uint64_t>(r.U32(28)) << 32 | r.U32(32);
  h.x_min = r.I16(36);
  h.y_min = r.I16(38);
  h.x_max = r.I16(40);
  h.y_max = r.I16(42);
  h.mac_style = r.U16(44);
  h.lowest_rec_ppem = r.U16(46);
  h.font_direction_hint = r.I16(48);
  h.index_to_loc_format = r.I16(50);
  h.glyph_data_format = r.I16(52);
  // This changes the font data in place, at the absolute offset of the field within the buffer.
  font.PutU32(uint64_t{entry().offset} + 8, 0);
}

void FontHeaderClass::SaveFontHeader(std::vector<uint8_t>& out, uint32_t adjustment) const {
  const FontHeader& h = font_header_;
  // The entry's offset must already name the table's place in out; every field is written relative
  // to it.
  size_t at = entry().offset;
  StoreU32(out, at, h.version);
  StoreU32(out, at + 4, h.font_revision);
  StoreU32(out, at + 8, adjustment);
  StoreU32(out, at + 12, h.magic_number);
  StoreU16(out, at + 16, h.flags);
  StoreU16(out, at + 18, h.units_per_em);
  StoreU32(out, at + 20, static_cast<uint32_t>(h.created >> 32));
  StoreU32(out, at + 24, static_cast<uint32_t>(h.created));
  StoreU32(out, at + 28, static_cast<uint32_t>(h.modified >> 32));
  StoreU32(out, at + 32, static_cast<uint32_t>(h.modified));
  StoreU16(out, at + 36, static_cast<uint16_t>(h.x_min));
  StoreU16(out, at + 38, static_cast<uint16_t>(h.y_min));
  StoreU16(out, at + 40, static_cast<uint16_t>(h.x_max));
  StoreU16(out, at + 42, static_cast<uint16_t>(h.y_max));
  StoreU16(out, at + 44, h.mac_style);
  StoreU16(out, at + 46, h.lowest_rec_ppem);
  StoreU16(out, at + 48, static_cast<uint16_t>(h.font_direction_hint));
  StoreU16(out, at + 50, static_cast<uint16_t>(h.index_to_loc_format));
  StoreU16(out, at + 52, static_cast<uint16_t>(h.glyph_data_format));
}

}  // namespace kx::pdf::truetype
