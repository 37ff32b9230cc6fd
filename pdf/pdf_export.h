#pragma once
// The PDF export filter: turns prepared report pages into one PDF 1.5 document.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/content_stream.h"
#include "pdf/document_protection.h"
#include "pdf/document_signature.h"
#include "pdf/document_writer.h"
#include "pdf/fonts/font_registry.h"
#include "pdf/image_export.h"
#include "pdf/links.h"
#include "pdf/object_sink.h"
#include "pdf/page_context.h"
#include "pdf/page_records.h"
#include "pdf/part_files.h"
#include "pdf/pdf_export_settings.h"
#include "pdf/pdf_format.h"
#include "platform/font_prefetch.h"
#include "report/export_filter.h"
#include "report/view_painter.h"

namespace kx::pdf {

class PdfExport : public report::ExportFilter {
 public:
  PdfExport();
  ~PdfExport() override;

  std::u16string GetDescription() const override { return u"PDF file"; }
  report::ModalResult ShowModal() override;
  bool Start() override;
  void ExportObject(report::ReportObject& object) override;
  void Finish() override;
  void FinishPage(report::ReportPage& page, int index, bool failed) override;
  void StartPage(report::ReportPage& page, int index) override;

  PdfExportSettings& settings() { return settings_; }
  const PdfExportSettings& settings() const { return settings_; }

  // The dialog that ShowModal runs; without one, ShowModal returns OK.
  std::function<report::ModalResult(PdfExport&)> show_dialog;
  // Paints views for the picture road; without one, pictures come out white.
  report::ViewPainter* painter = nullptr;
  // The warning boxes of the font reader (caption, text); default: standard error.
  std::function<void(const std::string&, const std::string&)> warn;
  // Where GUID texts and the clock come from; tests make them fixed.
  std::function<std::string()> new_guid_text;
  std::function<std::time_t()> clock;

  // When set, the document is a new file in a folder, named only once complete, instead
  // of the filter's file name (see OpenNewFileOutput).
  std::optional<NewFileNames> new_file;

  // The file name Start settled on (DefaultPath and slave mode applied); for a new file,
  // the name it took once the export is complete.
  const std::string& output_path() const { return output_path_; }

  // The picture road, for tuning its band size.
  ImageExporter& images() { return images_; }

 private:
  // Sends the view down its road: text, lines, shapes, check marks or a picture.
  void ExportView(report::View& view);
  PageSelection Selection() { return PageSelection(report, filter().page_numbers); }
  void ClearDocumentState();
  void BeginPage(report::ReportPage& page, int index);
  void WritePage();
  // The document information and the catalog; each returns its object number.
  std::uint32_t WriteInfo();
  std::uint32_t WriteCatalog(std::uint32_t outline_root);
  std::string DateText() const;

  PdfExportSettings settings_;
  DocumentWriter writer_;
  DocumentProtection protection_;
  DocumentSignature signature_;
  ObjectSink sink_{writer_, protection_};
  ColorCache colors_;
  PageGeometry page_;
  ContentStream content_;
  const PageContext page_context_{content_, page_, colors_};
  FontRegistry fonts_;
  ImageExporter images_;
  Links links_;

  std::string output_path_;
  std::string new_file_taken_;
  std::uint32_t page_tree_ = 0;
  bool failed_ = false;  // a step of this export failed: nothing is committed
  PageRecords pages_;
  std::optional<platform::FontPrefetch> font_prefetch_;
};

}  // namespace kx::pdf
