#pragma once
// 'hmtx': the horizontal metrics; read, kept unchanged, not used.

#include <cstdint>
#include <vector>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

struct LongHorMetric {
  uint16_t advance_width = 0;
  int16_t lsb = 0;
};

class HorizontalMetrixClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;

  // hhea's numberOfHMetrics; set before Load.
  void set_number_of_metrics(uint16_t count) { number_of_metrics_ = count; }
  void Load(FontBytes& font) override;

  const std::vector<LongHorMetric>& metrix_table() const { return metrix_table_; }

 private:
  uint16_t number_of_metrics_ = 0;
  std::vector<LongHorMetric> metrix_table_;
};

}  // namespace kx::pdf::truetype
