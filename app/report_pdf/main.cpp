// report-pdf: writes a report file as a PDF document without any window.
//
//   report-pdf REPORT.json [-o OUT.pdf] [export options]
//
// Fonts are embedded unless --no-embed-fonts is given.
// Exit status: 0 written, 1 failed (message on standard error), 2 usage error.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "app/command_line_run.h"
#include "app/page_list.h"
#include "app/pdf_export_options.h"
#include "app/report_pdf/raster_first_painter.h"
#include "app/version/program_version.h"
#include "pdf/pdf_export.h"
#include "platform/message_text.h"
#include "platform/thread_heap.h"
#include "report/report_exporter.h"
#include "report/report_json.h"

namespace {

using kx::app::kExitFailed;

// The report's file name with ".pdf", in the current folder.
std::string DefaultOutput(const std::string& report_path) {
  return std::filesystem::path(report_path).filename().replace_extension(".pdf").string();
}

// The export component's settings, but for the fonts: named but not embedded they come
// out as wrong glyphs through Ghostscript and CUPS, so the program embeds them unless
// told otherwise.
kx::pdf::PdfExportSettings StartSettings() {
  kx::pdf::PdfExportSettings settings;
  settings.embedded_fonts = true;
  return settings;
}

// The report file as read, or why it could not be: lack of memory names the file.
std::unique_ptr<kx::report::Report> LoadReport(const std::string& report_path) {
  try {
    return kx::report::LoadReportFile(report_path);
  } catch (const std::bad_alloc&) {
    std::error_code error;
    const auto size = std::filesystem::file_size(report_path, error);
    throw std::runtime_error(kx::platform::EscapeControls(kx::platform::CutForMessage(report_path)) +
                             ": not enough memory to read the report file" +
                             (error || size < 1000000 ? std::string()
                                                      : " (" + std::to_string((size + 500000) / 1000000) + " MB)"));
  }
}

int Run(const std::string& report_path, const std::string& output, const kx::app::PdfExportCliOptions& options) {
  auto report = LoadReport(report_path);
  bool prepared = false;
  try {
    prepared = report->PrepareReport();
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("Not enough memory to prepare the pages of the report");
  }
  if (!prepared) {
    std::cerr << "Error: " << report->error_text << "\n";
    return kExitFailed;
  }
  kx::app::CheckPageList(options.pages, static_cast<int>(report->prepared_pages().size()));

  // Pictures and bar codes are painted as the certificate programs paint them;
  // Qt is loaded only for a view that needs it.
  kx::app::report_pdf::QtPainterHooks hooks;
  std::set<std::string> warned;
  hooks.picture_warning = [&](const kx::report::PictureView& view) {
    // Bitmaps are painted in bands: say it once per view.
    if (!warned.insert(view.name).second) return;
    const std::string which = view.name == kx::report::kPageBackgroundName
                                  ? std::string("the background picture of a page")
                                  : "the picture of view \"" +
                                        kx::platform::EscapeControls(kx::platform::CutForMessage(view.name)) + "\"";
    std::cerr << "Warning: " << report_path << ": " << which << " cannot be decoded; only its fill is painted\n";
  };
  kx::app::report_pdf::RasterFirstPainter painter(std::move(hooks));

  kx::pdf::PdfExport exporter;
  exporter.painter = &painter;
  exporter.filter().show_dialog = false;
  exporter.filter().show_progress = false;
  if (output == "-") {
    exporter.filter().stream = &std::cout;
  } else {
    exporter.filter().file_name = output.empty() ? DefaultOutput(report_path) : output;
  }
  exporter.settings() = StartSettings();
  kx::app::ApplyPdfExportOptions(options, exporter);

  kx::report::ExportEnvironment environment;
  environment.show_error = [](const std::string& caption, const std::string& text) {
    std::cerr << caption << ": " << text << "\n";
  };
  // Failures inside the page loop are shown through show_error; those before it
  // (creating the file) arrive here as exceptions.
  return kx::report::ExportReport(*report, exporter, environment) ? 0 : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  kx::platform::ShareTheMainHeapWithThreads();
  CLI::App app{"Writes a report file (JSON) as a PDF document."};
  std::string report_path;
  std::string output;
  kx::app::PdfExportCliOptions options;
  app.add_option("REPORT", report_path, "Report file (JSON)")->required();
  app.add_option("-o,--output", output, "PDF file to write, - for standard output (default: the report's name with .pdf, here)");
  kx::app::AddPdfExportOptions(app, options, StartSettings());
  app.get_option("--embed-fonts")
      ->description("Embed font subsets (default: on; --no-embed-fonts names the fonts without embedding them)");
  app.set_version_flag("--version", [] {
    std::string text = kx::app::ProgramVersionText("report-pdf", kx::app::report_pdf::QtVersionLine());
    text.pop_back();  // CLI11 ends the line itself
    return text;
  });

  return kx::app::ParseAndRun(app, argc, argv, [&] { return Run(report_path, output, options); });
}
