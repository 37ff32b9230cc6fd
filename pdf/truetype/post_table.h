#pragma once
// 'post': only its 32-byte header is kept; the packed font carries no glyph
// names (version 3.0).

#include <array>
#include <cstdint>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

class PostScriptClass : public TrueTypeTable {
 public:
  static constexpr uint32_t kSize = 32;
  static constexpr uint32_t kVersion3 = 0x00030000;
  using TrueTypeTable::TrueTypeTable;

  void Load(FontBytes& font) override;
  uint32_t Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) override;

  uint32_t version() const { return LoadU32(post_script_.data()); }
  const std::array<uint8_t, kSize>& post_script() const { return post_script_; }

 private:
  std::array<uint8_t, kSize> post_script_{};
};

}  // namespace kx::pdf::truetype
