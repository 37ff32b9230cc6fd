#pragma once
// QR codes as filled rectangles: sharp at any size, and no picture to encode.

#include "pdf/box_texts.h"
#include "pdf/page_context.h"
#include "report/report_object.h"

namespace kx::pdf {

// The fill, the symbol's dark modules as one path filled once in black (each
// row's neighbouring modules one rectangle), then the frame lines. Raises
// PdfError naming the view when its text cannot be a symbol.
void DrawQrCodeView(const PageContext& page, const report::BarCodeView& view, const BoxTexts& box);

}  // namespace kx::pdf
