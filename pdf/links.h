#pragma once
// Link annotations of views with URLs, and the document outline.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::pdf {

class PdfExport;
class DocumentWriter;

struct PdfAnnot {
  std::uint32_t number = 0;
  std::string rect;
  std::string hyperlink;  // the URI token; empty for a jump
  int dest_page = 0;      // report page index of a jump
  std::int32_t dest_y = 0;
};

class Links {
 public:
  void Clear() {
    annots_.clear();
    page_annots_.clear();
  }
  // A web address, "#anchor" or "@page". A jump whose target page is not exported
  // makes no link at all, so one bad link does not cost the user the document.
  void RecordLink(PdfExport& exporter, const std::u16string& url, const std::string& rect);
  // "/Annots [" ... "]" when the page has links; empties the page's list.
  void WriteAnnotsEntry(DocumentWriter& writer);
  // Returns the outline root's object number, or 0 when no item was written.
  std::uint32_t WriteOutline(PdfExport& exporter);
  void WriteAnnotations(PdfExport& exporter);
  bool has_annotations() const { return !annots_.empty(); }

 private:
  std::vector<PdfAnnot> annots_;
  std::string page_annots_;
};

// The export position of the page that shows a report page, if it was exported.
std::optional<std::size_t> ExportedPosition(const PdfExport& exporter, int report_page);

}  // namespace kx::pdf
