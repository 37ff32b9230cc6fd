#pragma once
// 'OS/2': the Windows metrics, written at the length their version defines.

#include <array>
#include <cstdint>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

struct OS2WindowsMetrics {
  uint16_t version = 0;
  int16_t x_avg_char_width = 0;
  uint16_t us_weight_class = 0;
  uint16_t us_width_class = 0;
  uint16_t fs_type = 0;
  int16_t y_subscript_x_size = 0;
  int16_t y_subscript_y_size = 0;
  int16_t y_subscript_x_offset = 0;
  int16_t y_subscript_y_offset = 0;
  int16_t y_superscript_x_size = 0;
  int16_t y_superscript_y_size = 0;
  int16_t y_superscript_x_offset = 0;
  int16_t y_superscript_y_offset = 0;
  int16_t y_strikeout_size = 0;
  int16_t y_strikeout_position = 0;
  int16_t s_family_class = 0;
  std::array<uint8_t, 10> panose{};
  uint32_t ul_unicode_range1 = 0;
  uint32_t ul_unicode_range2 = 0;
  uint32_t ul_unicode_range3 = 0;
  uint32_t ul_unicode_range4 = 0;
  std::array<uint8_t, 4> ach_vend_id{};
  uint16_t fs_selection = 0;
  uint16_t us_first_char_index = 0;
  uint16_t us_last_char_index = 0;
  int16_t s_typo_ascender = 0;
  int16_t s_typo_descender = 0;
  int16_t s_typo_line_gap = 0;
  uint16_t us_win_ascent = 0;
  uint16_t us_win_descent = 0;
  uint32_t ul_code_page_range1 = 0;
  uint32_t ul_code_page_range2 = 0;
  int16_t sx_height = 0;
  int16_t s_cap_height = 0;
  uint16_t us_default_char = 0;
  uint16_t us_break_char = 0;
  uint16_t us_max_context = 0;
};

class OS2WindowsMetricsClass : public TrueTypeTable {
 public:
  static constexpr uint32_t kSize = 96;
  using TrueTypeTable::TrueTypeTable;

  // A table shorter than 96 bytes (versions 0 and 1) is read on into the
  // bytes that follow it, never past the end of the font data.
  void Load(FontBytes& font) override;
  // Writes the fields the version has (78 bytes for version 0, 86 for 1, 96
  // for 2 to 4; later versions keep their source bytes past 96), so that no
  // reader finds more or less data than the version promises.
  uint32_t Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) override;

  // The length Save writes.
  uint32_t SavedLength() const;

  const OS2WindowsMetrics& win_metrix() const { return win_metrix_; }

 private:
  OS2WindowsMetrics win_metrix_;
  std::vector<uint8_t> tail_;  // source bytes past 96 (version 5 on)
};

}  // namespace kx::pdf::truetype
