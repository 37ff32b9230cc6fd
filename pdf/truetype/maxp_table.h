#pragma once
// 'maxp': the maximum profile; numGlyphs bounds every glyph index.

#include <array>
#include <cstdint>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

class MaximumProfileClass : public TrueTypeTable {
 public:
  static constexpr uint32_t kSize = 32;  // a version 1.0 profile
  using TrueTypeTable::TrueTypeTable;

  void Load(FontBytes& font) override;
  // Writes the table unchanged and unpadded: a length off a multiple of 4
  // makes packing fail.
  uint32_t Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) override;

  uint32_t version() const { return LoadU32(max_profile_.data()); }
  uint16_t num_glyphs() const { return LoadU16(max_profile_.data() + 4); }
  const std::array<uint8_t, kSize>& max_profile() const { return max_profile_; }

 private:
  std::array<uint8_t, kSize> max_profile_{};
};

}  // namespace kx::pdf::truetype
