// The per-view dispatch: every view takes one road to the page.

#include <string>

#include "pdf/box_texts.h"
#include "pdf/pdf_export.h"
#include "pdf/text_export.h"
#include "pdf/vector_drawing.h"

namespace kx::pdf {

namespace {

// A memo takes the text road only with a solid or clear brush, and not when both the memo and the
// settings allow HTML tags and its text holds a '<'. Otherwise it falls through to the later
// branches.
bool TakesTextRoad(const report::MemoView& memo, bool html_tags) {
  if (!report::IsSolidOrClear(memo.brush_style)) return false;
  return !(memo.allow_html_tags && html_tags && memo.text.find(u'<') != std::u16string::npos);
}

}  // namespace

void PdfExport::ExportView(report::View& view) {
  const BoxTexts box = BoxTexts::Of(view, page_);
  links_.RecordLink(*this, view.url, box.Rect());

  if (auto* memo = dynamic_cast<report::MemoView*>(&view); memo && TakesTextRoad(*memo, settings_.html_tags)) {
    ExportMemo(*this, *memo, box);
    return;
  }
  if (auto* line = dynamic_cast<report::LineView*>(&view)) {
    DrawLineView(*this, *line, box);
    return;
  }
  if (auto* shape = dynamic_cast<report::ShapeView*>(&view)) {
    DrawShapeView(*this, *shape, box);
    return;
  }
  if (auto* check = dynamic_cast<report::CheckBoxView*>(&view)) {
    if (check->checked) DrawCheckMark(*this, *check);
    return;
  }
  // Any other view is exported as a picture when it has area; a view named _pagebackground is
  // exported only when the background setting is on.
  if (view.height > 0 && view.width > 0 && (view.name != "_pagebackground" || settings_.background)) {
    images_.ExportPicture(*this, view);
  }
}

}  // namespace kx::pdf
