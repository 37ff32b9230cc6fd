#pragma once
// Text that shrinks to fit its box (a memo with `fit` set to shrink): every device
// asks this one function for the size and the lines, so the preview, the printed
// page and the PDF set the same text at the same size.
//
// The text's own lines are kept whole. It is set at the largest size, never above
// the designed one, at which each line stays inside the box's width on every device
// (the layout's room, the placement's margins and the drawn font's whole-point size
// all taken into account). When that is below kTwoLineShare of the designed size, a
// single-line text may instead be broken at one space into two lines, at the size at
// which both lines fit the width and two line heights fit the box's height; the form
// that allows the larger size wins. Sizes are whole hundredths of a point, rounded
// down, so that the PDF's two decimals write exactly the size that was measured.

#include <string>

#include "report/draw_text.h"
#include "report/report_object.h"

namespace kx::report {

// Below this share of the designed size a text may take two lines, and the command
// lines say that it was shrunk.
inline constexpr double kTwoLineShare = 0.6;

inline constexpr char kShrinkCaption[] = "Text shrunk";

struct MemoFit {
  // The share of the designed em the text is set at (1 when not shrunk).
  double scale = 1;
  // The size the text is set at in points: the font's whole points when not shrunk.
  double points = 0;

  bool shrunk() const { return scale < 1; }
};

// Lays the memo out in the (locked) layout object as LayOutMemo does. A memo that
// shrinks to fit gets its size and lines decided here, and the layout object is left
// set at that size (line height and widths scaled) with exactly those lines.
MemoFit LayOutFittedMemo(DrawText& text, const MemoView& m, bool honour_tags = true);

// The line a command line prints when the text was shrunk below kTwoLineShare of
// its size; empty otherwise.
std::string ShrinkWarning(const MemoView& m, const MemoFit& fit);

}  // namespace kx::report
