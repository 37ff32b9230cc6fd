#pragma once
// The engine's export loop: drives an export filter over the prepared pages.

#include <functional>
#include <string>

#include "report/export_filter.h"
#include "report/report.h"

namespace kx::report {

// What the front end (window or command line) offers the export loop.
class ExportProgress {
 public:
  virtual ~ExportProgress() = default;
  virtual void Open() {}
  virtual void Update(int page_number) { (void)page_number; }  // 1-based
  virtual void Close() {}
  // Lets pending window messages through between pages (the cancel button among them).
  virtual void ProcessEvents() {}
};

struct ExportEnvironment {
  // Shows the engine's error box: caption, text.
  std::function<void(const std::string& caption, const std::string& text)> show_error;
  // Opened, updated and closed only when the filter shows progress; its ProcessEvents
  // runs after every page either way.
  ExportProgress* progress = nullptr;
  // 1-based page shown in an open preview, 0 when no preview is open.
  int preview_page = 0;
};

inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kErrorListHeader[] = "The following error(s) have occured:";

// Runs one export. Returns false when the dialog was not confirmed, Start wrote
// nothing or an error was reported; true when the export ran (also when cancelled).
// Errors of the dialog and of the page list reach the caller as exceptions; from
// OnBeginExport on, failures go through show_error.
bool ExportReport(Report& report, ExportFilter& filter, const ExportEnvironment& environment = {});

// The picture object the engine makes for a page's colour, frame and background.
std::unique_ptr<PictureView> MakePageBackground(const ReportPage& page, int index);
// The name of the view MakePageBackground makes (readers tell it from the report's own).
inline constexpr char kPageBackgroundName[] = "_pagebackground";

}  // namespace kx::report
