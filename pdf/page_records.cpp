/*
 * Linear scan of the report indexes, only over positions that have a page object; the first match
 * wins.
 */
#include "pdf/page_records.h"

namespace kx::pdf {

std::optional<std::size_t> PageRecords::Position(int report_page) const {
  for (std::size_t p = 0; p < report_indexes_.size() && p < objects_.size(); ++p) {
    if (report_indexes_[p] == report_page) return p;
  }
  return std::nullopt;
}

}  // namespace kx::pdf
