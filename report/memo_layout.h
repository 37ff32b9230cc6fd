#pragma once
// Where each laid-out line of a memo is drawn. The PDF writer and the painters share
// these formulas so that every device puts every line in the same place. R is the
// floating type of the caller (the PDF writer computes in extended precision).

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/draw_text.h"
#include "report/report_object.h"

namespace kx::report {

inline bool NearVerticalRotation(int rotation) {
  return (rotation >= 45 && rotation <= 135) || (rotation >= 225 && rotation <= 315);
}

// Round to nearest, an exact half to the even neighbour.
inline int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The rectangle the layout object breaks a memo's text in: the box inside half the
// frame lines and the gaps, in whole pixels.
inline TextRect MemoTextRect(const MemoView& m) {
  const double fw = m.frame.width;
  int l = RoundEven(m.abs_left), t = RoundEven(m.abs_top);
  int r = RoundEven(m.abs_left + m.width), b = RoundEven(m.abs_top + m.height);
  if (m.frame.typ & kFtLeft) l += RoundEven((fw - 1) / 2);
  if (m.frame.typ & kFtRight) r -= RoundEven(fw / 2);
  if (m.frame.typ & kFtTop) t += RoundEven((fw - 1) / 2);
  if (m.frame.typ & kFtBottom) b -= RoundEven(fw / 2);
  const int gx = RoundEven(m.gap_x), gy = RoundEven(m.gap_y);
  return {l + gx, t + gy, r - gx + 1, b - gy + 1};
}

// A line is shaped whole wherever it is drawn, at some hundred bytes a
// character: a longer one is refused. No line this long fits a page whole, even
// at the smallest font size.
inline constexpr std::size_t kMaxMemoLineUnits = std::size_t{1} << 20;

// "50 MB": a memo's text as the user counts its size.
std::string MemoTextSize(std::u16string_view text);

// Raise ReportError, naming the memo and the line's length, for a memo that would
// give a line longer than kMaxMemoLineUnits: before the layout, for a paragraph
// that is not wrapped or a word that is not broken (found in one pass over the
// text, before any memory is taken); after it, for the lines laid out.
void CheckMemoBeforeLayout(const MemoView& m);
void CheckMemoLines(const MemoView& m, const std::vector<std::u16string>& lines);

// Configures the (locked) layout object for a memo and lays its text out. A device
// that draws the tags as they stand (HTML off for the export) measures them too.
// Raises ReportError for a memo with a line too long to draw (see above).
inline void LayOutMemo(DrawText& text, const MemoView& m, bool honour_tags = true) {
  CheckMemoBeforeLayout(m);
  text.SetFont(m.font);
  text.SetOptions(m.word_wrap, m.allow_html_tags && honour_tags, m.rtl_reading, m.word_break, m.clipped, m.wysiwyg, m.rotation);
  text.SetGaps(m.paragraph_gap, m.char_spacing, m.line_spacing);
  const TextRect rect = MemoTextRect(m);
  text.SetDimensions(1, 1, 1, rect, rect);
  text.SetText(m.text);
  CheckMemoLines(m, text.lines());
}

// The start of a line's baseline.
// Unrotated memos: absolute report pixels (x to the right, y downwards).
// Rotated memos (rotation > 0): x along the turned baseline and y up, both in points,
// relative to the memo's centre; character spacing not included.
template <typename R>
struct MemoLinePosition {
  R x = 0;
  R y = 0;
};

template <typename R>
struct MemoPlacement {
  const MemoView& memo;
  R line_height;
  int line_count;

  R TextBoxWidth() const { return R(memo.width) - R(memo.frame.shadow_width); }
  R TextBoxHeight() const { return R(memo.height) - R(memo.frame.shadow_width); }

  // Line `i` of width `w` (report pixels).
  MemoLinePosition<R> Unrotated(int i, R w) const {
    const R size = memo.font.Size();
    const R gap_x = memo.gap_x, gap_y = memo.gap_y;
    const R indent = i == 0 ? R(memo.paragraph_gap) : R(0);
    const R left = R(memo.abs_left) + gap_x + R(0.01) * size + gap_x / 2 + indent;
    const R avail = TextBoxWidth() - 2 * gap_x - indent;
    R x = left;
    if (memo.h_align == HAlign::kRight) x = left + avail - w;
    if (memo.h_align == HAlign::kCenter) x = left + (avail - w) / 2;
    const R top = R(memo.abs_top) + gap_y - R(0.1) * size;
    const R avail_h = TextBoxHeight() - 2 * gap_y;
    const R n = line_count, k = i;
    R y = top + (k + 1) * line_height;
    if (memo.v_align == VAlign::kBottom) y = top + avail_h - (n - k - 1) * line_height;
    if (memo.v_align == VAlign::kCenter) y = top + (avail_h - n * line_height) / 2 + (k + 1) * line_height;
    return {x, y};
  }

  MemoLinePosition<R> Rotated(int i, R w) const {
    const bool vertical = NearVerticalRotation(memo.rotation);
    const R e1 = vertical ? TextBoxHeight() : TextBoxWidth();
    const R e2 = vertical ? TextBoxWidth() : TextBoxHeight();
    R x = -e1 / 2;
    if (memo.h_align == HAlign::kRight) x = e1 / 2 - w;
    if (memo.h_align == HAlign::kCenter) x = -w / 2;
    const R n = line_count, k = i;
    R v = (k + 1) * line_height - e2 / 2;
    if (memo.v_align == VAlign::kBottom) v = e2 / 2 - (n - k - 1) * line_height;
    if (memo.v_align == VAlign::kCenter) v = (k + 1) * line_height - n * line_height / 2;
    const R size = memo.font.Size();
    return {R(0.75) * x, R(0.4) * size - R(0.75) * v};
  }

  // The rotation centre in absolute report pixels.
  MemoLinePosition<R> RotationCentre() const {
    const int rot = memo.rotation;
    if (rot == 90 || rot == 180 || rot == 270) {
      return {R(memo.abs_left) + R(memo.width) / 2, R(memo.abs_top) + R(memo.height) / 2};
    }
    const R a = R(rot) * R(3.14159265358979323846264338327950288L) / 180;
    const R s = std::sin(a), c = std::cos(a);
    const bool vertical = NearVerticalRotation(rot);
    const R q1 = vertical ? R(memo.height) : R(memo.width);
    const R q2 = vertical ? R(memo.width) : R(memo.height);
    return {R(memo.abs_left) + (q1 * c + q2 * s) / 2, R(memo.abs_top) + (q1 * s + q2 * c) / 2};
  }
};

}  // namespace kx::report
