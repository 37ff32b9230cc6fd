/*
 * Fixed values for a PDF export component: two builders return the stored export settings and
 * filter settings, and ApplyStoredSettings overwrites the component with both while keeping its
 * file name.
 */
#include "certificate/stored_export_settings.h"

namespace kx::certificate {

pdf::PdfExportSettings StoredPdfExportSettings() {
  pdf::PdfExportSettings s;
  s.compressed = true;
  s.embedded_fonts = true;
  s.embed_fonts_if_protected = true;
  s.open_after_export = true;
  s.print_optimized = true;
  s.outline = true;  // the dialog replaces it with the report's outline visibility
  s.background = false;
  s.html_tags = false;
  s.quality = 100;
  s.title = u"Kestrolux Certificate";
  s.author = u"Kestrolux";
  s.subject = u"Kestrolux Certificate";
  s.keywords = u"";
  s.creator = u"Kestrolux";
  s.producer = u"Kestrolux";
  s.user_password.clear();
  s.owner_password.clear();
  // Starts from no permission bits and adds printing, copying and annotating.
  s.protection_flags = pdf::PdfEncBits::None()
                           .With(pdf::PdfEncBit::kPrint)
                           .With(pdf::PdfEncBit::kCopy)
                           .With(pdf::PdfEncBit::kAnnot);
  s.hide_toolbar = false;
  s.hide_menubar = false;
  s.hide_window_ui = false;
  s.fit_window = false;
  s.center_window = true;
  s.print_scaling = true;
  return s;
}

report::ExportFilterSettings StoredFilterSettings() {
  report::ExportFilterSettings f;
  f.show_dialog = true;
  f.export_not_printable = false;
  f.use_file_cache = true;
  f.default_path.clear();
  f.show_progress = true;
  f.overwrite_prompt = true;
  f.data_only = false;
  return f;
}

void ApplyStoredSettings(pdf::PdfExport& pdf_export) {
  pdf_export.settings() = StoredPdfExportSettings();
  // The file name is copied out first because assigning the stored filter settings replaces the
  // whole filter, file name included.
  const std::string file_name = pdf_export.filter().file_name;
  pdf_export.filter() = StoredFilterSettings();
  pdf_export.filter().file_name = file_name;
}

}  // namespace kx::certificate
