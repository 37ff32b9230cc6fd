#pragma once
// Lines, arrow heads, shapes, check marks, frames and page fills as path operators.

#include "pdf/box_texts.h"
#include "pdf/page_context.h"
#include "report/report_object.h"
#include "report/report_page.h"

namespace kx::pdf {

void DrawLineView(const PageContext& page, const report::LineView& line, const BoxTexts& box);
void DrawShapeView(const PageContext& page, const report::ShapeView& shape, const BoxTexts& box);
void DrawCheckMark(const PageContext& page, const report::CheckBoxView& check);
// The page's colour over its printable area (margins at 72/25.4 points per millimetre).
void PageFill(const PageContext& page, const report::ReportPage& report_page);
// The sides of a view's frame, each in its own colour, style and width.
void DrawFrameLines(const PageContext& page, const report::View& view, const BoxTexts& box);

}  // namespace kx::pdf
