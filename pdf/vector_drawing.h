#pragma once
// Lines, arrow heads, shapes and check marks as path operators.

#include "pdf/box_texts.h"
#include "report/report_object.h"
#include "report/report_page.h"

namespace kx::pdf {

class PdfExport;

void DrawLineView(PdfExport& exporter, const report::LineView& line, const BoxTexts& box);
void DrawShapeView(PdfExport& exporter, const report::ShapeView& shape, const BoxTexts& box);
void DrawCheckMark(PdfExport& exporter, const report::CheckBoxView& check);
// The page's colour over its printable area (margins at 72/25.4 points per millimetre).
void PageFill(PdfExport& exporter, const report::ReportPage& page);

}  // namespace kx::pdf
