#pragma once
// 'GSUB': kept as it is; only its header is read.

#include <cstdint>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

struct GsubHeader {
  uint32_t version = 0;
  uint16_t script_list = 0;
  uint16_t feature_list = 0;
  uint16_t lookup_list = 0;
};

class GlyphSubstitutionClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(FontBytes& font) override;
  const GsubHeader& header() const { return header_; }

 private:
  GsubHeader header_;
};

}  // namespace kx::pdf::truetype
