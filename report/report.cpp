/*
 * Prepares a report by copying every design page that is not a data page, and looks up objects by
 * name across the design pages in order.
 */
#include "report/report.h"

namespace kx::report {

bool Report::PrepareReport() {
  prepared_.clear();
  error_text.clear();
  for (const auto& page : pages) {
    if (page->data_page) continue;
    prepared_.push_back(std::make_unique<ReportPage>(*page));
  }
  return true;
}

ReportObject* Report::FindObject(const std::string& wanted) {
  for (auto& page : pages) {
    if (auto* found = page->FindObject(wanted)) return found;
  }
  return nullptr;
}

}  // namespace kx::report
