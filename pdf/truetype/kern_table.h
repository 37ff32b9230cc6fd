#pragma once
// 'kern': kept as it is; only the number of subtables is read.

#include <cstdint>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

class KerningTableClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;
  void Load(FontBytes& font) override;
  uint16_t number_of_subtables() const { return number_of_subtables_; }

 private:
  uint16_t number_of_subtables_ = 0;
};

}  // namespace kx::pdf::truetype
