#pragma once
// The pages of one export: which report pages it covers, and for each page written so
// far the report page it shows, its height and its page object, in export order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_format.h"
#include "report/page_range.h"
#include "report/report.h"

namespace kx::pdf {

class PageRecords {
 public:
  void Clear() {
    report_indexes_.clear();
    heights_.clear();
    objects_.clear();
  }
  // A page is started: the report page it shows and its height in points.
  void BeginPage(int report_index, Real height) {
    report_indexes_.push_back(report_index);
    heights_.push_back(height);
  }
  // The started page is written under this object number.
  void FinishPage(std::uint32_t page_object) { objects_.push_back(page_object); }

  // The export position of the written page that shows a report page.
  std::optional<std::size_t> Position(int report_page) const;
  Real height(std::size_t position) const { return heights_.at(position); }
  std::uint32_t object(std::size_t position) const { return objects_.at(position); }
  const std::vector<std::uint32_t>& objects() const { return objects_; }

 private:
  std::vector<int> report_indexes_;
  std::vector<Real> heights_;
  std::vector<std::uint32_t> objects_;
};

// The report pages an export covers, as the engine selects them from the page list.
class PageSelection {
 public:
  PageSelection(report::Report* report, const std::string& page_numbers)
      : report_(report), page_numbers_(page_numbers) {}

  // The exported report, or null.
  report::Report* report() const { return report_; }
  report::PageRange Range() const { return report::PageRange(page_numbers_, TotalPages()); }
  // Whether the report page (0-based) is one the export writes.
  bool Contains(int report_page) const {
    return report_page >= 0 && report_page < TotalPages() && Range().Contains(report_page + 1);
  }

 private:
  int TotalPages() const { return report_ ? static_cast<int>(report_->prepared_pages().size()) : 0; }

  report::Report* report_;
  const std::string& page_numbers_;
};

}  // namespace kx::pdf
