/*
 * Reads numberOfHMetrics pairs of advance width and left side bearing, four bytes each. With a
 * count of zero, nothing is read.
 */
#include "pdf/truetype/hmtx_table.h"

namespace kx::pdf::truetype {

void HorizontalMetrixClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  r.Require(0, uint64_t{number_of_metrics_} * 4, "the numberOfHMetrics metrics");
  metrix_table_.resize(number_of_metrics_);
  for (uint32_t i = 0; i < number_of_metrics_; ++i) {
    metrix_table_[i].advance_width = r.U16(4 * i);
    metrix_table_[i].lsb = r.I16(4 * i + 2);
  }
}

}  // namespace kx::pdf::truetype
