#pragma once
// Building small reports in code and exporting them to memory for the writer's tests.

#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "pdf/pdf_export.h"
#include "report/report.h"
#include "report/report_exporter.h"

namespace kx::test {

// A report of `pages` empty pages of the given paper (millimetres) and margins.
inline std::unique_ptr<report::Report> MakeReport(int pages = 1, double width_mm = 279.4, double height_mm = 215.9,
                                                  double margin_mm = 10) {
  auto r = std::make_unique<report::Report>();
  r->name = "Test";
  for (int i = 0; i < pages; ++i) {
    auto page = std::make_unique<report::ReportPage>();
    page->name = "Page" + std::to_string(i + 1);
    page->paper_width = width_mm;
    page->paper_height = height_mm;
    page->left_margin = page->top_margin = page->right_margin = page->bottom_margin = margin_mm;
    r->pages.push_back(std::move(page));
  }
  return r;
}

template <typename T>
T& AddView(report::Report& r, int page, double left, double top, double width, double height) {
  auto view = std::make_unique<T>();
  view->left = left;
  view->top = top;
  view->width = width;
  view->height = height;
  T& ref = *view;
  r.pages.at(static_cast<size_t>(page))->objects.push_back(std::move(view));
  return ref;
}

// An exporter set up for tests: no dialog, fixed clock.
inline void Quiet(pdf::PdfExport& e) {
  e.filter().show_dialog = false;
  e.clock = [] { return std::time_t(1767225600); };  // 2026-01-01 00:00:00 UTC
}

// Exports the prepared report into memory and returns the bytes.
inline std::string ExportToString(report::Report& r, pdf::PdfExport& e, report::ExportEnvironment env = {}) {
  std::ostringstream out;
  Quiet(e);
  e.filter().stream = &out;
  r.PrepareReport();
  report::ExportReport(r, e, env);
  e.filter().stream = nullptr;
  return out.str();
}

inline std::string ExportToString(report::Report& r) {
  pdf::PdfExport e;
  e.settings().compressed = false;
  return ExportToString(r, e);
}

// The uncompressed content stream of the first page of a document written with compressed off.
inline std::string FirstContent(const std::string& pdf) {
  const auto start = pdf.find("stream\r\n", pdf.find("<< /Length "));
  const auto end = pdf.find("endstream", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  return pdf.substr(start + 8, end - start - 8);
}

}  // namespace kx::test
