#include "pdf/links.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "pdf/document_writer.h"
#include "pdf/pdf_strings.h"
#include "platform/text_conversion.h"
#include "report/page_range.h"
#include "report/report.h"
#include "report/report_error.h"
#include "report/str_to_int.h"

namespace kx::pdf {

namespace {

std::int32_t RoundHalfEven(Real v) { return static_cast<std::int32_t>(std::nearbyintl(v)); }

struct OutlineNode {
  std::uint32_t number = 0;
  int dest = -1;
  int top = 0;
  int count_tree = 0;
  int count = 0;
  std::u16string title;
  std::vector<std::unique_ptr<OutlineNode>> children;
  OutlineNode* parent = nullptr;
};

// Builds one level for `parent` from the outline's current level; numbers follow pre-order.
void BuildLevel(report::Outline& outline, const report::PageRange& pages, OutlineNode& parent, std::uint32_t& v) {
  for (int i = 0; i < outline.Count(); ++i) {
    const auto& item = outline.GetItem(i);
    if (!pages.all() && !pages.pages().count(item.page + 1)) continue;
    auto node = std::make_unique<OutlineNode>();
    node->title = item.text;
    node->dest = item.page;
    node->top = item.top;
    node->parent = &parent;
    node->number = ++v;
    outline.LevelDown(i);
    std::uint32_t child_v = v;
    BuildLevel(outline, pages, *node, child_v);
    outline.LevelUp();
    v += static_cast<std::uint32_t>(node->count_tree);
    parent.count += 1;
    parent.count_tree += node->count_tree + 1;
    parent.children.push_back(std::move(node));
  }
}

}  // namespace

void Links::RecordLink(ObjectSink& sink, const PageGeometry& page, const PageSelection& selection,
                       const std::u16string& url, const std::string& rect) {
  if (url.empty()) return;
  PdfAnnot annot;
  annot.rect = rect;
  const bool jump = url[0] == u'#' || url[0] == u'@';
  if (url[0] == u'#') {
    if (!selection.report()) return;
    const auto anchor = selection.report()->anchors.FindAnchor(url.substr(1));
    if (!anchor) return;
    annot.dest_page = anchor->page;
    annot.dest_y = RoundHalfEven(page.PdfY(anchor->top));
  } else if (url[0] == u'@') {
    const std::u16string rest = url.substr(1);
    const std::string number(rest.begin(), rest.end());
    for (char16_t c : rest) {
      if (c > 127) throw report::ConversionError(platform::Utf16ToUtf8(rest));
    }
    // Page numbers outside the report (INT_MIN among them) are jumps to nowhere, dropped below.
    annot.dest_page = static_cast<int>(std::max<std::int64_t>(std::int64_t{report::StrToInt(number)} - 1, -1));
    annot.dest_y = RoundHalfEven(page.PdfY(0));
  }
  if (jump && !selection.Contains(annot.dest_page)) return;

  annot.number = sink.NewObject();
  page_annots_ += ObjRef(annot.number) + "\r\n";
  if (!jump) {
    if (!sink.encrypts()) {
      annot.hyperlink = LinkString(url);
    } else {
      annot.hyperlink = sink.EncryptedLiteral(UriBytes(url), annot.number);
    }
  }
  annots_.push_back(std::move(annot));
}

void Links::WriteAnnotsEntry(DocumentWriter& writer) {
  if (page_annots_.empty()) return;
  writer.WriteLine("/Annots [");
  writer.WriteText(page_annots_);
  writer.WriteLine("]");
  page_annots_.clear();
}

std::uint32_t Links::WriteOutline(ObjectSink& sink, const PageSelection& selection, const PageRecords& pages) {
  if (!selection.report()) return 0;
  auto& outline = selection.report()->outline;
  DocumentWriter& writer = sink.writer();
  OutlineNode root;
  outline.LevelRoot();
  std::uint32_t v = writer.ObjectCount() + 1;
  root.number = v;
  BuildLevel(outline, selection.Range(), root, v);
  outline.LevelRoot();
  if (root.count_tree < 1) return 0;

  const std::uint32_t root_number = writer.NewObject();
  writer.WriteLine(ObjHeader(root_number));
  writer.WriteLine("<<");
  writer.WriteLine("/Type /Outlines");
  writer.WriteLine("/Count " + std::to_string(root.count));
  writer.WriteLine("/First " + ObjRef(root.children.front()->number));
  writer.WriteLine("/Last " + ObjRef(root.children.back()->number));
  writer.WriteLine(">>");
  writer.WriteLine("endobj");

  std::function<void(const OutlineNode&)> write_children = [&](const OutlineNode& parent) {
    for (std::size_t i = 0; i < parent.children.size(); ++i) {
      const OutlineNode& node = *parent.children[i];
      const std::uint32_t n = writer.NewObject();
      writer.WriteLine(ObjHeader(n));
      writer.WriteLine("<<");
      writer.WriteLine("/Title " + sink.TextString(node.title, n));
      writer.WriteLine("/Parent " + ObjRef(parent.number));
      if (i > 0) writer.WriteLine("/Prev " + ObjRef(parent.children[i - 1]->number));
      if (i + 1 < parent.children.size()) writer.WriteLine("/Next " + ObjRef(parent.children[i + 1]->number));
      if (!node.children.empty()) {
        writer.WriteLine("/First " + ObjRef(node.children.front()->number));
        writer.WriteLine("/Last " + ObjRef(node.children.back()->number));
        writer.WriteLine("/Count " + std::to_string(node.count));
      }
      // A page that is not in the document (a cancelled export) gets no destination.
      if (const auto position = pages.Position(node.dest)) {
        const Real y = pages.height(*position) - Real(node.top) * kPointsPerPixel;
        writer.WriteLine("/Dest [" + ObjRef(pages.object(*position)) + " /XYZ 0 " + std::to_string(RoundHalfEven(y)) +
                         " 0]");
      }
      writer.WriteLine(">>");
      writer.WriteLine("endobj");
      write_children(node);
    }
  };
  write_children(root);
  return root_number;
}

void Links::WriteAnnotations(ObjectSink& sink, const PageRecords& pages) {
  DocumentWriter& writer = sink.writer();
  for (const PdfAnnot& annot : annots_) {
    writer.SetObjectOffset(annot.number);
    writer.WriteLine(ObjHeader(annot.number));
    std::optional<std::size_t> position;
    if (annot.hyperlink.empty()) {
      position = pages.Position(annot.dest_page);
      if (!position) {
        // The target page was selected but never written (the export was cancelled):
        // the page already refers to this object, which therefore stays a harmless null.
        writer.WriteLine("null");
        writer.WriteLine("endobj");
        continue;
      }
    }
    writer.WriteLine("<<");
    writer.WriteLine("/Type /Annot");
    writer.WriteLine("/Subtype /Link");
    writer.WriteLine("/Rect [" + annot.rect + "]");
    if (!annot.hyperlink.empty()) {
      writer.WriteLine("/BS << /W 0 >>");
      writer.WriteLine("/A <<");
      writer.WriteLine("/URI " + annot.hyperlink);
      writer.WriteLine("/Type /Action");
      writer.WriteLine("/S /URI");
      writer.WriteLine(">>");
    } else {
      writer.WriteLine("/Border [16 16 0]");
      writer.WriteLine("/Dest [" + ObjRef(pages.object(*position)) + " /XYZ null " + std::to_string(annot.dest_y) +
                       " null]");
    }
    writer.WriteLine(">>");
    writer.WriteLine("endobj");
  }
}

}  // namespace kx::pdf
