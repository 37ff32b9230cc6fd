#pragma once
// 'glyf': the glyph outlines.

#include <cstdint>
#include <span>
#include <vector>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

class GlyphTableClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;

  void Load(FontBytes& font) override;
  // Writes the subset outlines once SetSubset has been called, else the
  // source table.
  uint32_t Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) override;

  // The direct components of the glyph whose data lies at `offset` within
  // the table with `length` bytes; empty for a simple glyph. Components of
  // components are not followed.
  std::vector<uint16_t> CheckGlyph(uint32_t offset, uint32_t length) const;

  // The glyph's bytes; fails when they do not lie inside the table.
  std::span<const uint8_t> GlyphBytes(uint32_t offset, uint32_t length) const;

  // Replaces the outlines by the subset; the entry's length and checksum
  // follow.
  void SetSubset(std::vector<uint8_t> outlines);

 private:
  std::span<const uint8_t> glyph_table_;  // the source table in the font data
  std::vector<uint8_t> subset_;
  bool has_subset_ = false;
};

}  // namespace kx::pdf::truetype
