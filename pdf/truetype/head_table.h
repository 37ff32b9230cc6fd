#pragma once
// 'head': the font header.

#include <cstdint>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

struct FontHeader {
  uint32_t version = 0;              // 0x00010000
  uint32_t font_revision = 0;
  uint32_t check_sum_adjustment = 0; // as stored before loading zeroed it
  uint32_t magic_number = 0;         // 0x5F0F3CF5
  uint16_t flags = 0;
  uint16_t units_per_em = 0;
  uint64_t created = 0;
  uint64_t modified = 0;
  int16_t x_min = 0;
  int16_t y_min = 0;
  int16_t x_max = 0;
  int16_t y_max = 0;
  uint16_t mac_style = 0;
  uint16_t lowest_rec_ppem = 0;
  int16_t font_direction_hint = 0;
  int16_t index_to_loc_format = 0;   // 0 short offsets, 1 long offsets
  int16_t glyph_data_format = 0;
};

class FontHeaderClass : public TrueTypeTable {
 public:
  static constexpr uint32_t kSize = 54;
  using TrueTypeTable::TrueTypeTable;

  // Also zeroes checkSumAdjustment in the font data, so that the table's
  // checksum and the packed font's whole sum are taken without it.
  void Load(FontBytes& font) override;

  // Writes every header field at the table's new place, with `adjustment` as
  // checkSumAdjustment.
  void SaveFontHeader(std::vector<uint8_t>& out, uint32_t adjustment) const;

  const FontHeader& font_header() const { return font_header_; }

 private:
  FontHeader font_header_;
};

}  // namespace kx::pdf::truetype
