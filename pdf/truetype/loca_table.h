#pragma once
// 'loca': where each glyph's outline lies within 'glyf'.

#include <cstdint>
#include <vector>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

class FontHeaderClass;

class IndexToLocationClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;

  // head's indexToLocFormat: 0 reads 16-bit entries (half offsets), 1 reads
  // 32-bit entries. Set before Load.
  void set_index_to_loc_format(int16_t format) { index_to_loc_format_ = format; }
  int16_t index_to_loc_format() const { return index_to_loc_format_; }

  void Load(FontBytes& font) override;
  // Writes the entries back in their format over the table's own length.
  uint32_t Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) override;

  // The glyph's byte offset within 'glyf' goes to *offset; returns its length
  // (16 bits, as the location arithmetic is done). A glyph without two
  // entries has offset 0 and length 0, as has any glyph under an unknown
  // indexToLocFormat.
  uint16_t GetGlyph(uint32_t glyph_index, const FontHeaderClass& head, uint32_t* offset) const;

  // The entries in the units they are stored in (half offsets for format 0).
  const std::vector<uint32_t>& entries() const { return entries_; }
  std::vector<uint32_t>& mutable_entries() { return entries_; }

 private:
  int16_t index_to_loc_format_ = 0;
  std::vector<uint32_t> entries_;
  std::vector<uint8_t> tail_;  // bytes after the last whole entry, kept as read
};

}  // namespace kx::pdf::truetype
