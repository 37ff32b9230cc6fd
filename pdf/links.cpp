#include "pdf/links.h"

#include "pdf/document_writer.h"

namespace kx::pdf {

void Links::RecordLink(PdfExport& /*exporter*/, const std::u16string& /*url*/, const std::string& /*rect*/) {}

void Links::WriteAnnotsEntry(DocumentWriter& writer) {
  if (page_annots_.empty()) return;
  writer.WriteLine("/Annots [");
  writer.WriteText(page_annots_);
  writer.WriteLine("]");
  page_annots_.clear();
}

std::uint32_t Links::WriteOutline(PdfExport& /*exporter*/) { return 0; }

void Links::WriteAnnotations(PdfExport& /*exporter*/) {}

}  // namespace kx::pdf
