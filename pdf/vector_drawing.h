#pragma once
// Lines, arrow heads, shapes and check marks as path operators.

#include "pdf/box_texts.h"
#include "report/report_object.h"

namespace kx::pdf {

class PdfExport;

void DrawLineView(PdfExport& exporter, const report::LineView& line, const BoxTexts& box);
void DrawShapeView(PdfExport& exporter, const report::ShapeView& shape, const BoxTexts& box);
void DrawCheckMark(PdfExport& exporter, const report::CheckBoxView& check);

}  // namespace kx::pdf
