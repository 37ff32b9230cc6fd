#pragma once
// The certificate's export settings and report, and helpers to drive modal dialogs.

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <tuple>

#include "pdf/pdf_export.h"
#include "report/report.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kx::test {

// The settings the certificate's window stores for its PDF export (the embedded-fonts
// setting as mended: on).
inline void ApplyCertificateSettings(pdf::PdfExport& e) {
  auto& s = e.settings();
  s.title = u"Kestrolux Certificate";
  s.author = u"Kestrolux";
  s.subject = u"Kestrolux Certificate";
  s.keywords.clear();
  s.creator = u"Kestrolux";
  s.producer = u"Kestrolux";
  s.compressed = true;
  s.embedded_fonts = true;
  s.embed_fonts_if_protected = true;
  s.background = false;
  s.print_optimized = true;
  s.outline = true;
  s.html_tags = false;
  s.open_after_export = true;
  s.quality = 100;
  s.user_password.clear();
  s.owner_password.clear();
  s.protection_flags =
      pdf::PdfEncBits::None().With(pdf::PdfEncBit::kPrint).With(pdf::PdfEncBit::kCopy).With(pdf::PdfEncBit::kAnnot);
  s.hide_toolbar = s.hide_menubar = s.hide_window_ui = s.fit_window = false;
  s.center_window = true;
  s.print_scaling = true;
  auto& f = e.filter();
  f.show_dialog = true;
  f.overwrite_prompt = true;
  f.file_name = "Kestrolux Certificate - 2026-01-01 10-00-00.pdf";
  e.clock = [] { return std::time_t(1767225600); };
}

// A one-page landscape Letter report with one line; its preview hides the outline.
inline std::unique_ptr<report::Report> MakeCertificateReport() {
  auto r = std::make_unique<report::Report>();
  r->name = "Certificate";
  auto page = std::make_unique<report::ReportPage>();
  page->name = "Page1";
  page->paper_width = 279.4;
  page->paper_height = 215.9;
  page->left_margin = page->top_margin = page->right_margin = page->bottom_margin = 10;
  auto line = std::make_unique<report::LineView>();
  line->width = 100;
  page->objects.push_back(std::move(line));
  r->pages.push_back(std::move(page));
  r->preview_options.outline_visible = false;
  r->PrepareReport();
  return r;
}

// Every setting the dialog may touch, comparable as a whole.
inline auto Tie(const pdf::PdfExportSettings& s) {
  return std::tie(s.compressed, s.embedded_fonts, s.embed_fonts_if_protected, s.open_after_export, s.print_optimized,
                  s.outline, s.background, s.html_tags, s.quality, s.title, s.author, s.subject, s.keywords, s.creator,
                  s.producer, s.user_password, s.owner_password, s.protection_flags, s.hide_toolbar, s.hide_menubar,
                  s.hide_window_ui, s.fit_window, s.center_window, s.print_scaling);
}
inline auto Tie(const report::ExportFilterSettings& f) {
  return std::tie(f.show_dialog, f.file_name, f.default_path, f.overwrite_prompt, f.page_numbers, f.cur_page,
                  f.slave_export);
}

// Calls `action` with the modal window of type T as soon as one is up (polling the event
// loop that the modal exec() runs).
template <typename T>
void WhenModal(std::function<void(T&)> action, int attempts = 500) {
  QTimer::singleShot(10, [action = std::move(action), attempts] {
    if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget()); modal && modal->isVisible()) {
      action(*modal);
    } else if (attempts > 0) {
      WhenModal<T>(action, attempts - 1);
    }
  });
}

}  // namespace kx::test
