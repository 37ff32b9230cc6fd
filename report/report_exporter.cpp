/*
 * Runs one export of a report's prepared pages through an export filter. After the optional dialog
 * and the page selection it starts the document. Each chosen page is exported as a background
 * picture view followed by its objects and each band's views, and then the document is finished.
 * Cancelling works through report.terminated, which is checked after every object and every page.
 * From the filter's start on, failures go to report.error_text and the error box, and running out
 * of memory becomes a message that names the object or page.
 */
#include "report/report_exporter.h"

#include <ctime>
#include <exception>
#include <new>

#include "platform/message_text.h"
#include "report/memo_layout.h"
#include "report/page_range.h"
#include "report/report_error.h"

namespace kx::report {

namespace {

// Raised after an object when the cancel flag is set: ends the page loop quietly.
struct ExportTerminated {};

bool SkippedBand(const ReportObject& object, const ExportFilterSettings& settings, bool first_page, bool last_page) {
  const auto* band = dynamic_cast<const Band*>(&object);
  if (!band || !settings.suppress_page_headers_footers) return false;
  // Applies only with suppress_page_headers_footers: a page header is kept on the first page only
  // and a page footer on the last only; a skipped band takes its views with it.
  return (band->type == BandType::kPageHeader && !first_page) || (band->type == BandType::kPageFooter && !last_page);
}

// What ran out, and for which object: a bare "std::bad_alloc" tells the user nothing.
std::string OutOfMemoryMessage(const ReportObject& object) {
  const auto* view = dynamic_cast<const View*>(&object);
  if (!view) return "Not enough memory to export the objects of a page";
  const std::string name = "\"" + platform::EscapeControls(platform::CutForMessage(view->name)) + "\"";
  if (const auto* memo = dynamic_cast<const MemoView*>(view)) {
    return "Not enough memory to lay out memo " + name + " (" + MemoTextSize(memo->text) + " of text)";
  }
  return "Not enough memory to export view " + name;
}

void ExportOne(ReportObject& object, ExportFilter& filter, Report& report) {
  const auto& settings = filter.filter();
  const bool on_data_band = object.parent_band && object.parent_band->IsDataBand();
  // With data_only set, only objects whose parent band is a data band are exported; the cancel
  // check below runs either way.
  try {
    if (!settings.data_only || on_data_band) filter.ExportObject(object);
  } catch (const std::bad_alloc&) {
    throw ReportError(OutOfMemoryMessage(object));
  }
  if (report.terminated) throw ExportTerminated{};
}

void ExportPageObjects(ReportPage& page, int index, ExportFilter& filter, Report& report, bool first_page,
                       bool last_page) {
  // Objects get their absolute positions for this page index before anything is exported.
  page.PlaceObjects(index);
  auto background = MakePageBackground(page, index);
  // The background goes first so the objects are drawn over it; it bypasses ExportOne, so
  // data_only, the cancel check and the memory message do not apply to it.
  filter.ExportObject(*background);
  background.reset();
  for (auto& object : page.objects) {
    if (SkippedBand(*object, filter.filter(), first_page, last_page)) continue;
    ExportOne(*object, filter, report);
    if (auto* band = dynamic_cast<Band*>(object.get())) {
      for (auto& view : band->views) ExportOne(*view, filter, report);
    }
  }
}

}  // namespace

std::unique_ptr<PictureView> MakePageBackground(const ReportPage& page, int index) {
  auto view = std::make_unique<PictureView>();
  view->name = kPageBackgroundName;
  view->color = page.color;
  view->frame = page.frame;
  view->picture = page.background_picture;
  // Stretched without keeping the aspect ratio, the background picture fills the whole area inside
  // the margins; the margins are millimetres, turned into report pixels.
  view->stretched = true;
  view->keep_aspect_ratio = false;
  view->abs_left = view->left = page.PositionLeft(index);
  view->abs_top = view->top = page.PositionTop();
  view->width = page.Width() - (page.left_margin + page.right_margin) * kPixelsPerMm;
  view->height = page.Height() - (page.top_margin + page.bottom_margin) * kPixelsPerMm;
  return view;
}

bool ExportReport(Report& report, ExportFilter& filter, const ExportEnvironment& environment) {
  filter.creation_time = static_cast<double>(std::time(nullptr));
  filter.report = &report;
  auto& settings = filter.filter();

  if (settings.show_dialog && filter.ShowModal() != ModalResult::kOk) return false;
  // With cur_page the range becomes the preview's page, or page 1 when no preview is open.
  if (settings.cur_page) {
    settings.page_numbers = std::to_string(environment.preview_page > 0 ? environment.preview_page : 1);
  }

  auto& pages = report.prepared_pages();
  const PageRange selection(settings.page_numbers, static_cast<int>(pages.size()));
  // Cleared before the pages so that an earlier cancel does not end this export.
  report.terminated = false;

  // From here on a failure is the engine's to report, Start's own among them.
  const auto report_error = [&](const std::string& error) {
    report.error_text = error;
    if (environment.show_error) environment.show_error(kErrorCaption, std::string(kErrorListHeader) + "\n" + error);
    return false;
  };
  try {
    if (filter.on_begin_export) filter.on_begin_export();
    if (!filter.Start()) return false;
  } catch (const std::bad_alloc&) {
    return report_error("Not enough memory to start the document");
  } catch (const std::exception& e) {
    return report_error(e.what());
  }

  // The window's messages are let through between pages whether or not it is shown.
  ExportProgress* events = environment.progress;
  ExportProgress* progress = settings.show_progress ? events : nullptr;
  if (progress) progress->Open();

  std::string error;
  bool failed = false;
  int page_number = 0;
  try {
    std::vector<int> selected;
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
      if (selection.Contains(i + 1)) selected.push_back(i);
    }
    for (size_t n = 0; n < selected.size(); ++n) {
      const int index = selected[n];
      page_number = index + 1;
      auto& page = *pages[static_cast<size_t>(index)];
      if (progress) progress->Update(index + 1);
      filter.StartPage(page, index);
      try {
        // First and last mean the first and last of all prepared pages, not of the selection.
        ExportPageObjects(page, index, filter, report, index == 0, index + 1 == static_cast<int>(pages.size()));
      } catch (const ExportTerminated&) {
        filter.FinishPage(page, index, false);
        throw;
      } catch (...) {
        filter.FinishPage(page, index, true);
        throw;
      }
      filter.FinishPage(page, index, false);
      if (events) events->ProcessEvents();
      // A cancel made while messages were processed stops before the next page.
      if (report.terminated) break;
    }
  } catch (const ExportTerminated&) {
    // Cancelled: the document is finished with the pages so far, without a message.
  } catch (const std::bad_alloc&) {
    failed = true;
    error = "Not enough memory to write page " + std::to_string(page_number);
  } catch (const std::exception& e) {
    failed = true;
    error = e.what();
  }

  if (progress) progress->Close();
  try {
    // Finish runs after cancels and failures too, so a document that was started is also finished;
    // its own error is reported only when nothing failed before it.
    filter.Finish();
  } catch (const std::bad_alloc&) {
    if (!failed) error = "Not enough memory to write the fonts and the end of the document";
    failed = true;
  } catch (const std::exception& e) {
    if (!failed) error = e.what();
    failed = true;
  }

  if (failed) return report_error(error);
  return true;
}

}  // namespace kx::report
