#pragma once
// The PDF export filter: turns prepared report pages into one PDF 1.5 document.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content_stream.h"
#include "pdf/document_protection.h"
#include "pdf/document_writer.h"
#include "pdf/fonts/font_registry.h"
#include "pdf/image_export.h"
#include "pdf/links.h"
#include "pdf/object_sink.h"
#include "pdf/pdf_export_settings.h"
#include "pdf/pdf_format.h"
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
  void FinishPage(report::ReportPage& page, int index) override;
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

  // The file name Start settled on (DefaultPath and slave mode applied).
  const std::string& output_path() const { return output_path_; }

  // --- for the drawing roads ---
  DocumentWriter& writer() { return writer_; }
  ContentStream& content() { return content_; }
  const PageGeometry& page() const { return page_; }
  ColorCache& colors() { return colors_; }
  const DocumentProtection& protection() const { return protection_; }
  FontRegistry& fonts() { return fonts_; }
  ImageExporter& images() { return images_; }
  Links& links() { return links_; }
  // Page heights (points) and page object numbers, in export order.
  const std::vector<Real>& page_heights() const { return page_heights_; }
  const std::vector<std::uint32_t>& page_refs() const { return pages_ref_; }
  // Report page index of each exported page, in export order.
  const std::vector<int>& page_indexes() const { return page_indexes_; }

  // The text token of an information or outline string held by the object.
  std::string TextString(std::u16string_view text, std::uint32_t object_number) const;
  ObjectSink& sink() { return sink_; }

  void ExportView(report::View& view);
  void DrawFrameLines(const report::View& view, const struct BoxTexts& box);

 private:
  void ClearDocumentState();
  void BeginPage(report::ReportPage& page, int index);
  void WritePage();
  void WriteCatalog(std::uint32_t catalog, std::uint32_t outline_root);
  std::string DateText() const;

  PdfExportSettings settings_;
  DocumentWriter writer_;
  DocumentProtection protection_;
  ObjectSink sink_{writer_, protection_};
  ColorCache colors_;
  PageGeometry page_;
  ContentStream content_;
  FontRegistry fonts_;
  ImageExporter images_;
  Links links_;

  std::string output_path_;
  bool failed_ = false;  // a step of this export failed: nothing is committed
  std::vector<std::uint32_t> pages_ref_;
  std::vector<Real> page_heights_;
  std::vector<int> page_indexes_;
};

}  // namespace kx::pdf
