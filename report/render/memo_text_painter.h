#pragma once
// A memo's text on a QPainter, line for line where the PDF writer puts it: the
// lines, line height and widths come from the shared layout object and the
// positions from the same formulas (report/memo_layout.h).

#include <QPainter>
#include <QRectF>

#include "report/report_object.h"

namespace kx::report::render {

// Paints the memo's lines into its box (device pixels) at the given scale, clipped
// to the box grown by the frame width. Memos with HTML tags on render <b>, <i>,
// <u> and <s> (and their closing tags); other tags are left out. Fits the memo
// text hook of QtViewPainter (set_memo_text_painter).
void PaintMemoText(QPainter& painter, const MemoView& memo, const QRectF& box, double scale_x, double scale_y);

}  // namespace kx::report::render
