/*
 * Records link annotations as pages are written, and writes their objects and the outline
 * afterwards. RecordLink reserves each annotation's number at once so the page's /Annots can name
 * it, and WriteAnnotations later resolves each record through PageRecords. WriteOutline rebuilds
 * the report outline as a tree of selected items, then numbers and writes it in one preorder.
 */
#include "pdf/links.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_strings.h"
#include "platform/text_conversion.h"
#include "report/page_range.h"
#include "report/report.h"
#include "report/report_error.h"
#include "report/str_to_int.h"

namespace kx::pdf {

namespace {

// With the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundHalfEven(Real v) { return static_cast<std::int32_t>(std::nearbyintl(v)); }

struct OutlineNode {
  std::uint32_t number = 0;
  int dest = -1;
  int top = 0;
  // count holds the number of direct children; count_tree holds the number of all descendants.
  int count_tree = 0;
  int count = 0;
  std::u16string title;
  std::vector<std::unique_ptr<OutlineNode>> children;
  OutlineNode* parent = nullptr;
};

// Builds one level for `parent` from the outline's current level.
void BuildLevel(report::Outline& outline, const report::PageRange& pages, OutlineNode& parent) {
  for (int i = 0; i < outline.Count(); ++i) {
    const auto& item = outline.GetItem(i);
    // Page ranges count from 1 and outline pages from 0. An item outside the range is skipped
    // together with all its children, since the level below it is never entered.
    if (!pages.all() && !pages.pages().count(item.page + 1)) continue;
    auto node = std::make_unique<OutlineNode>();
    node->title = item.text;
    node->dest = item.page;
    node->top = item.top;
    node->parent = &parent;
    outline.LevelDown(i);
    BuildLevel(outline, pages, *node);
    outline.LevelUp();
    parent.count += 1;
    // For example, a child that has two leaf children adds 3 to its parent's count_tree and 1 to
    // its count.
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
    // Each UTF-16 unit is narrowed to one byte. The loop below throws for any unit above 127, so
    // the narrowed text is used only when every unit is ASCII.
    const std::string number(rest.begin(), rest.end());
    for (char16_t c : rest) {
      if (c > 127) throw report::ConversionError(platform::Utf16ToUtf8(rest));
    }
    // Page numbers outside the report (INT_MIN among them) are jumps to nowhere, dropped below.
    annot.dest_page = static_cast<int>(std::max<std::int64_t>(std::int64_t{report::StrToInt(number)} - 1, -1));
    annot.dest_y = RoundHalfEven(page.PdfY(0));
  }
  if (jump && !selection.Contains(annot.dest_page)) return;

  // Reserved now so that the page, written next, can list the annotation, whose object is written
  // only in WriteAnnotations.
  annot.number = sink.Reserve();
  page_annots_.push_back(annot.number);
  if (!jump) {
    if (!sink.encrypts()) {
      annot.hyperlink = LinkString(url);
    } else {
      annot.hyperlink = sink.EncryptedLiteral(UriBytes(url), annot.number);
    }
  }
  annots_.push_back(std::move(annot));
}

void Links::AddAnnotsEntry(Dictionary& page) {
  if (page_annots_.empty()) return;
  page.RefColumn("Annots", page_annots_);
  page_annots_.clear();
}

std::uint32_t Links::WriteOutline(ObjectSink& sink, const PageSelection& selection, const PageRecords& pages) {
  if (!selection.report()) return 0;
  auto& outline = selection.report()->outline;
  OutlineNode root;
  outline.LevelRoot();
  BuildLevel(outline, selection.Range(), root);
  // This puts the outline back at its root, leaving its level cursor as it was found.
  outline.LevelRoot();
  // With no item kept there is no outline, and this check also guarantees that
  // root.children.front() below exists.
  if (root.count_tree < 1) return 0;
  // Numbered in the order they are written: the root, then each item before its children.
  root.number = sink.Reserve();
  std::function<void(OutlineNode&)> number_children = [&](OutlineNode& parent) {
    for (auto& child : parent.children) {
      child->number = sink.Reserve();
      number_children(*child);
    }
  };
  number_children(root);

  sink.WriteObject(root.number, Dictionary()
                                    .Name("Type", "Outlines")
                                    .Integer("Count", root.count)
                                    .Ref("First", root.children.front()->number)
                                    .Ref("Last", root.children.back()->number));

  std::function<void(const OutlineNode&)> write_children = [&](const OutlineNode& parent) {
    for (std::size_t i = 0; i < parent.children.size(); ++i) {
      const OutlineNode& node = *parent.children[i];
      Dictionary item;
      item.Token("Title", sink.TextString(node.title, node.number)).Ref("Parent", parent.number);
      if (i > 0) item.Ref("Prev", parent.children[i - 1]->number);
      if (i + 1 < parent.children.size()) item.Ref("Next", parent.children[i + 1]->number);
      if (!node.children.empty()) {
        item.Ref("First", node.children.front()->number)
            .Ref("Last", node.children.back()->number)
            .Integer("Count", node.count);
      }
      // A page that is not in the document (a cancelled export) gets no destination.
      if (const auto position = pages.Position(node.dest)) {
        // top is in report pixels down from the page's top, while PDF measures y upward from the
        // bottom, so the value in points is subtracted from the page height.
        const Real y = pages.height(*position) - Real(node.top) * kPointsPerPixel;
        item.Token("Dest",
                   Cat({"[", ObjRef(pages.object(*position)), " /XYZ 0 ", std::to_string(RoundHalfEven(y)), " 0]"}));
      }
      sink.WriteObject(node.number, item);
      write_children(node);
    }
  };
  write_children(root);
  return root.number;
}

void Links::WriteAnnotations(ObjectSink& sink, const PageRecords& pages) {
  for (const PdfAnnot& annot : annots_) {
    std::optional<std::size_t> position;
    if (annot.hyperlink.empty()) {
      position = pages.Position(annot.dest_page);
      if (!position) {
        // The target page was selected but never written (the export was cancelled):
        // the page already refers to this object, which therefore stays a harmless null.
        sink.WriteNullObject(annot.number);
        continue;
      }
    }
    Dictionary link;
    link.Name("Type", "Annot").Name("Subtype", "Link").Token("Rect", Cat({"[", annot.rect, "]"}));
    if (!annot.hyperlink.empty()) {
      link.Token("BS", "<< /W 0 >>")
          .Nested("A", Dictionary().Token("URI", annot.hyperlink).Name("Type", "Action").Name("S", "URI"));
    } else {
      // Border [16 16 0] has width 0, so no border is drawn. "/XYZ null y null" keeps the viewer's
      // horizontal position and zoom.
      link.Token("Border", "[16 16 0]")
          .Token("Dest",
                 Cat({"[", ObjRef(pages.object(*position)), " /XYZ null ", std::to_string(annot.dest_y), " null]"}));
    }
    sink.WriteObject(annot.number, link);
  }
}

}  // namespace kx::pdf
