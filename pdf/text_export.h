#pragma once
// Memo views as real text.

#include "pdf/box_texts.h"
#include "pdf/fonts/font_registry.h"
#include "pdf/page_context.h"
#include "report/report_object.h"

namespace kx::pdf {

// Writes the memo's clipping box, shadow, background, frame and lines of text.
// The fonts come from `fonts`; a character no installed font has is reported to `warn`.
void ExportMemo(const PageContext& page, FontRegistry& fonts, const PdfFont::WarningCallback& warn,
                const report::MemoView& memo, BoxTexts box);

}  // namespace kx::pdf
