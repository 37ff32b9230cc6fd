#pragma once
// Memo views as real text.

#include "pdf/box_texts.h"
#include "report/report_object.h"

namespace kx::pdf {

class PdfExport;

// Writes the memo's clipping box, shadow, background, frame and lines of text.
void ExportMemo(PdfExport& exporter, report::MemoView& memo, BoxTexts box);

}  // namespace kx::pdf
