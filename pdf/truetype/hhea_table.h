#pragma once
// 'hhea': the horizontal header; numberOfHMetrics sizes 'hmtx'.

#include <array>
#include <cstdint>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

class HorizontalHeaderClass : public TrueTypeTable {
 public:
  static constexpr uint32_t kSize = 36;
  using TrueTypeTable::TrueTypeTable;

  void Load(FontBytes& font) override;
  // Writes the table unchanged and unpadded, like 'maxp'.
  uint32_t Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) override;

  uint16_t number_of_hmetrics() const { return LoadU16(horizontal_header_.data() + 34); }
  const std::array<uint8_t, kSize>& horizontal_header() const { return horizontal_header_; }

 private:
  std::array<uint8_t, kSize> horizontal_header_{};
};

}  // namespace kx::pdf::truetype
