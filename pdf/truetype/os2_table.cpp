/*
 * Decodes the OS/2 table into OS2WindowsMetrics fields at fixed byte offsets and writes them back
 * at the same offsets, so Load and Save must stay in step field by field. Load always reads 96
 * bytes and keeps any source bytes past 96 for version 5 and later. SavedLength picks the written
 * length from the version alone. Save then zeroes whatever the full set of field writes left
 * between that length and 96.
 */
#include "pdf/truetype/os2_table.h"

#include <algorithm>

namespace kx::pdf::truetype {

namespace {

// Reinterprets a big-endian 16-bit value as signed: bytes FF FE give -2.
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }

}  // namespace

void OS2WindowsMetricsClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  // Only the version has to lie inside the table; the remaining fields may come from the bytes
  // after it.
  r.Require(0, 2, "version");
  std::vector<uint8_t> b = font.CopyPadded(entry().offset, kSize);
  const uint8_t* p = b.data();
  OS2WindowsMetrics& m = win_metrix_;
  m.version = LoadU16(p);
  m.x_avg_char_width = S16(p + 2);
  m.us_weight_class = LoadU16(p + 4);
  m.us_width_class = LoadU16(p + 6);
  m.fs_type = LoadU16(p + 8);
  m.y_subscript_x_size = S16(p + 10);
  m.y_subscript_y_size = S16(p + 12);
  m.y_subscript_x_offset = S16(p + 14);
  m.y_subscript_y_offset = S16(p + 16);
  m.y_superscript_x_size = S16(p + 18);
  m.y_superscript_y_size = S16(p + 20);
  m.y_superscript_x_offset = S16(p + 22);
  m.y_superscript_y_offset = S16(p + 24);
  m.y_strikeout_size = S16(p + 26);
  m.y_strikeout_position = S16(p + 28);
  m.s_family_class = S16(p + 30);
  std::copy_n(p + 32, 10, m.panose.begin());
  m.ul_unicode_range1 = LoadU32(p + 42);
  m.ul_unicode_range2 = LoadU32(p + 46);
  m.ul_unicode_range3 = LoadU32(p + 50);
  m.ul_unicode_range4 = LoadU32(p + 54);
  std::copy_n(p + 58, 4, m.ach_vend_id.begin());
  m.fs_selection = LoadU16(p + 62);
  m.us_first_char_index = LoadU16(p + 64);
  m.us_last_char_index = LoadU16(p + 66);
  m.s_typo_ascender = S16(p + 68);
  m.s_typo_descender = S16(p + 70);
  m.s_typo_line_gap = S16(p + 72);
  m.us_win_ascent = LoadU16(p + 74);
  m.us_win_descent = LoadU16(p + 76);
  m.ul_code_page_range1 = LoadU32(p + 78);
  m.ul_code_page_range2 = LoadU32(p + 82);
  m.sx_height = S16(p + 86);
  m.s_cap_height = S16(p + 88);
  m.us_default_char = LoadU16(p + 90);
  m.us_break_char = LoadU16(p + 92);
  m.us_max_context = LoadU16(p + 94);
  tail_.clear();
  // For versions below 5, bytes past 96 are dropped, and SavedLength relies on the tail being
  // empty for them.
  if (m.version >= 5 && entry().length > kSize) tail_ = font.CopyPadded(entry().offset + kSize, entry().length - kSize);
}

uint32_t OS2WindowsMetricsClass::SavedLength() const {
  switch (win_metrix_.version) {
    // Version 0 ends after usWinDescent (74 + 2 + 2 = 78), and version 1 ends after the code page
    // ranges (82 + 4 = 86).
    case 0: return 78;
    case 1: return 86;
    case 2:
    case 3:
    case 4: return kSize;
    // For versions 5 and up, the length is 96 plus the kept tail: a 100-byte source table is
    // written as 100 bytes.
    default: return kSize + static_cast<uint32_t>(tail_.size());
  }
}

uint32_t OS2WindowsMetricsClass::Save(const FontBytes&, std::vector<uint8_t>& out, uint32_t offset) {
  const OS2WindowsMetrics& m = win_metrix_;
  size_t at = offset;
  // Field offsets are relative to the table's start in the output.
  auto u16 = [&](size_t field, uint16_t v) { StoreU16(out, at + field, v); };
  auto s16 = [&](size_t field, int16_t v) { StoreU16(out, at + field, static_cast<uint16_t>(v)); };
  u16(0, m.version);
  s16(2, m.x_avg_char_width);
  u16(4, m.us_weight_class);
  u16(6, m.us_width_class);
  u16(8, m.fs_type);
  s16(10, m.y_subscript_x_size);
  s16(12, m.y_subscript_y_size);
  s16(14, m.y_subscript_x_offset);
  s16(16, m.y_subscript_y_offset);
  s16(18, m.y_superscript_x_size);
  s16(20, m.y_superscript_y_size);
  s16(22, m.y_superscript_x_offset);
  s16(24, m.y_superscript_y_offset);
  s16(26, m.y_strikeout_size);
  s16(28, m.y_strikeout_position);
  s16(30, m.s_family_class);
  StoreBytes(out, at + 32, m.panose);
  StoreU32(out, at + 42, m.ul_unicode_range1);
  StoreU32(out, at + 46, m.ul_unicode_range2);
  StoreU32(out, at + 50, m.ul_unicode_range3);
  StoreU32(out, at + 54, m.ul_unicode_range4);
  StoreBytes(out, at + 58, m.ach_vend_id);
  u16(62, m.fs_selection);
  u16(64, m.us_first_char_index);
  u16(66, m.us_last_char_index);
  s16(68, m.s_typo_ascender);
  s16(70, m.s_typo_descender);
  s16(72, m.s_typo_line_gap);
  u16(74, m.us_win_ascent);
  u16(76, m.us_win_descent);
  StoreU32(out, at + 78, m.ul_code_page_range1);
  StoreU32(out, at + 82, m.ul_code_page_range2);
  s16(86, m.sx_height);
  s16(88, m.s_cap_height);
  u16(90, m.us_default_char);
  u16(92, m.us_break_char);
  u16(94, m.us_max_context);
  // Every field is written even for versions 0 and 1; the bytes past their length are cleared just
  // below.
  StoreBytes(out, at + kSize, tail_);
  const uint32_t length = SavedLength();
  // Fields past the version's end are not part of the table.
  out.resize(std::max<size_t>(out.size(), size_t{offset} + RoundUp4(length)));
  // Clears the gap from the version's end up to 96, for example bytes 78 to 95 for version 0, so
  // the padding up to the next 4-byte boundary is zero.
  std::fill(out.begin() + offset + length, out.begin() + offset + std::max(length, kSize), 0);
  mutable_entry().offset = offset;
  // The entry keeps the exact length while the returned offset is rounded up to 4: for version 0
  // it records 78 and returns offset + 80.
  mutable_entry().length = length;
  return offset + RoundUp4(length);
}

}  // namespace kx::pdf::truetype
