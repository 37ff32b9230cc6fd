#pragma once
// The base of every export filter, and the settings the engine's export loop reads.

#include <functional>
#include <ostream>
#include <string>

#include "report/report_object.h"
#include "report/report_page.h"

namespace kx::report {

class Report;

enum class ModalResult { kOk = 1, kCancel = 2 };

struct ExportFilterSettings {
  bool show_dialog = true;
  std::string file_name;  // UTF-8 path; a bare name is combined with default_path at Start
  bool export_not_printable = false;
  bool use_file_cache = true;
  std::string default_path;
  bool show_progress = true;
  bool overwrite_prompt = false;
  bool data_only = false;

  // Not stored with the settings: set by the caller for one export.
  std::ostream* stream = nullptr;  // when set, the document goes here and no dialog is shown
  std::string page_numbers;
  bool cur_page = false;
  bool slave_export = false;
  bool suppress_page_headers_footers = false;
};

class ExportFilter {
 public:
  virtual ~ExportFilter() = default;

  virtual std::u16string GetDescription() const { return u""; }
  virtual ModalResult ShowModal() { return ModalResult::kOk; }
  virtual bool Start() { return true; }
  virtual void ExportObject(ReportObject& object) = 0;
  virtual void Finish() {}
  // How the engine ends a page: `failed` when a step of the page failed (the error is on
  // its way to the caller); a cancelled page ends as a complete one.
  virtual void FinishPage(ReportPage& /*page*/, int /*index*/, bool /*failed*/) {}
  virtual void StartPage(ReportPage& /*page*/, int /*index*/) {}

  ExportFilterSettings& filter() { return filter_; }
  const ExportFilterSettings& filter() const { return filter_; }

  // Set by the engine for the time of an export.
  Report* report = nullptr;
  double creation_time = 0;
  std::function<void()> on_begin_export;

 private:
  ExportFilterSettings filter_;
};

}  // namespace kx::report
