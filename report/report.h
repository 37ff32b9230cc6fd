#pragma once
// A report: its design pages, the pages prepared from them, and what the preview
// and the exporters read of it.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "report/outline.h"
#include "report/report_page.h"

namespace kx::report {

struct PreviewOptions {
  bool modal = true;
  bool maximized = true;
  bool outline_visible = false;
  double zoom = 1.0;
};

class Report {
 public:
  std::string name;       // the report's own name (its report options)
  std::string file_name;  // where the report was loaded from, if anywhere
  PreviewOptions preview_options;

  std::vector<std::unique_ptr<ReportPage>> pages;  // design pages; data pages are not printed

  // Discards previous pages and builds the prepared pages. Returns false and records
  // the error list when preparing fails.
  bool PrepareReport();
  std::vector<std::unique_ptr<ReportPage>>& prepared_pages() { return prepared_; }
  const std::vector<std::unique_ptr<ReportPage>>& prepared_pages() const { return prepared_; }

  Outline outline;
  Anchors anchors;

  // Set by a progress window's cancel button; checked by the export loop.
  std::atomic<bool> terminated{false};
  std::string error_text;  // the last export's error list, UTF-8

  // First object of any design page whose name matches without regard to letter case.
  ReportObject* FindObject(const std::string& name);

 private:
  std::vector<std::unique_ptr<ReportPage>> prepared_;
};

}  // namespace kx::report
