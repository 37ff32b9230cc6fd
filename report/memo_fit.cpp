#include "report/memo_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "platform/message_text.h"
#include "report/memo_layout.h"

namespace kx::report {
namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// The smallest size a shrunk text is set at: the PDF writes sizes to two decimals.
constexpr double kSmallestPoints = 0.01;

// A line's width at the designed size, in report pixels: the glyphs' part, which
// scales with the size, and the character spacing's, which does not.
struct LineWidths {
  double glyphs = 0, spacing = 0;
};

LineWidths Widths(DrawText& text, const MemoView& m, std::u16string_view line) {
  LineWidths w;
  text.SetGaps(m.paragraph_gap, 0, m.line_spacing);
  w.glyphs = text.LineWidth(line);
  if (m.char_spacing != 0) {
    text.SetGaps(m.paragraph_gap, m.char_spacing, m.line_spacing);
    w.spacing = text.LineWidth(line) - w.glyphs;
  }
  return w;
}

// Largest scale f with alpha f + beta <= gamma. A bound that shrinking cannot help
// (it holds at every size, or at none) does not limit the size.
double MaxScale(double alpha, double beta, double gamma) {
  if (alpha <= 0 || gamma - beta <= 0) return kUnbounded;
  return (gamma - beta) / alpha;
}

// The largest scale at which line `i` stays inside the box. `drawn` is how much wider
// the devices draw than the layout measures: they set the font's whole points, which
// may be a little more than its pixel em.
double LineScale(const MemoView& m, int i, const LineWidths& w, double drawn) {
  const TextRect rect = MemoTextRect(m);
  const double room = (NearVerticalRotation(m.rotation) ? rect.Height() : rect.Width()) -
                      (i == 0 ? m.paragraph_gap : 0);
  double f = MaxScale(std::max(1.0, drawn) * w.glyphs, w.spacing, room);
  if (m.rotation <= 0) {
    // The line starts where the placement puts a line of its measured width and
    // runs for its drawn width; both ends stay inside the box within its gaps.
    const MemoPlacement<double> place{m, 0, 1};
    const double a = place.Unrotated(i, 0).x, b = place.Unrotated(i, 1).x - a;
    const double lo = m.abs_left + m.gap_x, hi = m.abs_left + place.TextBoxWidth() - m.gap_x;
    f = std::min(f, MaxScale(-b * w.glyphs, -b * w.spacing, a - lo));
    f = std::min(f, MaxScale((b + drawn) * w.glyphs, (b + 1) * w.spacing, hi - a));
  }
  return f;
}

struct TwoLines {
  double scale = 0;
  std::size_t first_end = 0, second_start = 0;
};

// The break of `p` at one run of spaces that allows the largest size for two lines.
TwoLines BestBreak(DrawText& text, const MemoView& m, std::u16string_view p, bool html, double drawn) {
  const bool vertical = NearVerticalRotation(m.rotation);
  const MemoPlacement<double> place{m, 0, 2};
  const double avail_h = (vertical ? place.TextBoxWidth() : place.TextBoxHeight()) - 2 * m.gap_y;
  text.SetGaps(m.paragraph_gap, m.char_spacing, m.line_spacing);
  const double cell = text.LineHeight() - m.line_spacing;  // at the designed size
  if (cell <= 0 || avail_h - 2 * m.line_spacing <= 0) return {};
  const double height_scale = (avail_h - 2 * m.line_spacing) / (2 * cell);

  std::vector<std::pair<std::size_t, std::size_t>> breaks;
  for (std::size_t i = 0; i < p.size();) {
    if (const std::size_t tag = html ? DrawText::TagLength(p, i) : 0; tag > 0) {
      i += tag;
      continue;
    }
    if (p[i] != u' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < p.size() && p[j] == u' ') ++j;
    if (i > 0 && j < p.size()) breaks.emplace_back(i, j);
    i = j;
  }
  if (breaks.empty()) return {};

  // The first line only widens and the second only narrows as the break moves on, so
  // the best break is where the first line starts to be the one that limits the size.
  auto first = [&](std::size_t k) { return LineScale(m, 0, Widths(text, m, p.substr(0, breaks[k].first)), drawn); };
  auto second = [&](std::size_t k) { return LineScale(m, 1, Widths(text, m, p.substr(breaks[k].second)), drawn); };
  std::size_t lo = 0, hi = breaks.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (first(mid) <= second(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  TwoLines best;
  for (std::size_t k = lo > 0 ? lo - 1 : 0; k <= std::min(lo, breaks.size() - 1); ++k) {
    const double scale = std::min({first(k), second(k), height_scale});
    if (scale > best.scale) best = {scale, breaks[k].first, breaks[k].second};
  }
  return best;
}

}  // namespace

MemoFit LayOutFittedMemo(DrawText& text, const MemoView& m, bool honour_tags) {
  LayOutMemo(text, m, honour_tags);
  MemoFit fit;
  const int size = m.font.Size();
  fit.points = size;
  if (m.fit != TextFit::kShrink) return fit;

  const bool html = m.allow_html_tags && honour_tags;
  // The text's own lines, each set whole.
  text.SetOptions(false, html, m.rtl_reading, m.word_break, m.clipped, m.wysiwyg, m.rotation);
  text.SetText(m.text);
  std::vector<std::u16string> lines = text.lines();

  if (size > 0 && m.font.EmPixels() > 0 && !lines.empty()) {
    const double drawn = size * 96.0 / 72.0 / m.font.EmPixels();
    double best = kUnbounded;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      best = std::min(best, LineScale(m, static_cast<int>(i), Widths(text, m, lines[i]), drawn));
    }
    if (best < kTwoLineShare && lines.size() == 1) {
      const std::u16string p = lines.front();
      const TwoLines two = BestBreak(text, m, p, html, drawn);
      if (two.scale > best) {
        best = two.scale;
        lines = {p.substr(0, two.first_end), p.substr(two.second_start)};
      }
    }
    if (best < 1) {
      fit.points = std::max(kSmallestPoints, std::floor(size * best * 100) / 100);
      fit.scale = fit.points / size;
    }
  }
  text.SetFont(m.font, fit.scale);
  text.SetGaps(m.paragraph_gap, m.char_spacing, m.line_spacing);
  text.SetText(lines);
  return fit;
}

std::string ShrinkWarning(const MemoView& m, const MemoFit& fit) {
  if (!(fit.scale < kTwoLineShare)) return {};
  char figures[64];
  std::snprintf(figures, sizeof figures, "%d %% of its size (%.2f pt instead of %d)",
                static_cast<int>(std::floor(fit.scale * 100)), fit.points, m.font.Size());
  return "The text of memo \"" + platform::EscapeControls(platform::CutForMessage(m.name)) + "\" is set at " +
         figures + " to fit its box.";
}

}  // namespace kx::report
