#pragma once
// Link annotations of views with URLs, and the document outline.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/content_stream.h"
#include "pdf/object_sink.h"
#include "pdf/pdf_dictionary.h"
#include "pdf/page_records.h"

namespace kx::pdf {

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
  // `page` is the geometry of the page the link stands on.
  void RecordLink(ObjectSink& sink, const PageGeometry& page, const PageSelection& selection, const std::u16string& url,
                  const std::string& rect);
  // One more annotation of the current page, after its links.
  void AddPageAnnotation(std::uint32_t number) { page_annots_.push_back(number); }
  // The page's "/Annots" when it has links; empties the page's list.
  void AddAnnotsEntry(Dictionary& page);
  // Returns the outline root's object number, or 0 when no item was written.
  std::uint32_t WriteOutline(ObjectSink& sink, const PageSelection& selection, const PageRecords& pages);
  void WriteAnnotations(ObjectSink& sink, const PageRecords& pages);
  bool has_annotations() const { return !annots_.empty(); }

 private:
  std::vector<PdfAnnot> annots_;
  std::vector<std::uint32_t> page_annots_;
};

}  // namespace kx::pdf
