#include "report/draw_text.h"

#include <algorithm>
#include <functional>

#include "platform/font_face.h"
#include "platform/shaping.h"
#include "platform/unicode_text.h"

namespace kx::report {
namespace {

// Comparisons of accumulated widths forgive rounding noise.
constexpr double kEpsilon = 1e-9;

// Longer texts are shaped in pieces that end after a space: the shaper's buffers then
// stay small whatever the text's length. No ligature or joining crosses a space; a font
// that kerns a letter against a space may measure such a text a fraction of a point
// differently from one shaped whole, which only texts this long can meet.
constexpr std::size_t kShapePiece = 16384;

// The paragraphs kept for their lines, in code units: a memo of a few pages; the
// lines of a longer text are shaped on their own.
constexpr std::size_t kKeptParagraphUnits = std::size_t{1} << 18;

// End of the piece that starts at `start`: just after the last space of the next
// kShapePiece units, else (one long word) at that length, never inside a surrogate pair.
std::size_t PieceEnd(std::u16string_view text, std::size_t start) {
  const std::size_t limit = start + kShapePiece;
  if (limit >= text.size()) return text.size();
  for (std::size_t i = limit; i > start; --i) {
    if (text[i - 1] == u' ') return i;
  }
  return (text[limit] >= 0xDC00 && text[limit] <= 0xDFFF) ? limit - 1 : limit;
}

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool NearVertical(int rotation) {
  return (rotation >= 45 && rotation <= 135) || (rotation >= 225 && rotation <= 315);
}

// End (one past ">") of the tag starting at `i`, or `i` when no tag starts there.
std::size_t TagEnd(std::u16string_view text, std::size_t i) {
  if (text[i] != u'<' || i + 1 >= text.size()) return i;
  const char16_t next = text[i + 1];
  const bool letter = (next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z');
  if (!letter && next != u'/') return i;
  const std::size_t close = text.find(u'>', i + 1);
  return close == std::u16string_view::npos ? i : close + 1;
}

}  // namespace

DrawText::DrawText() = default;
DrawText::~DrawText() = default;

DrawText& DrawText::Shared() {
  static DrawText* shared = new DrawText();  // lives as long as the process
  return *shared;
}

void DrawText::SetFont(const ReportFont& font, double scale) {
  font_ = font;
  em_scale_ = scale;
  shaper_ = nullptr;
}

void DrawText::SetOptions(bool word_wrap, bool html_tags, bool rtl_reading, bool word_break, bool /*clipped*/,
                          bool /*wysiwyg*/, int rotation) {
  word_wrap_ = word_wrap;
  html_tags_ = html_tags;
  rtl_reading_ = rtl_reading;
  word_break_ = word_break;
  rotation_ = rotation;
}

void DrawText::SetGaps(double paragraph_gap, double char_spacing, double line_spacing) {
  paragraph_gap_ = paragraph_gap;
  char_spacing_ = char_spacing;
  line_spacing_ = line_spacing;
}

void DrawText::SetDimensions(double /*scale_x*/, double /*scale_y*/, double /*print_scale*/,
                             const TextRect& original_rect, const TextRect& /*scaled_rect*/) {
  rect_ = original_rect;
}

platform::Shaper& DrawText::CurrentShaper() {
  if (shaper_ != nullptr) return *shaper_;
  FaceKey key{font_.name, font_.bold(), font_.italic()};
  auto it = shapers_.find(key);
  if (it == shapers_.end()) {
    auto face = platform::FontFace::Open({font_.name, font_.bold(), font_.italic()});
    it = shapers_.emplace(std::move(key), std::make_unique<platform::Shaper>(std::move(face))).first;
  }
  shaper_ = it->second.get();
  return *shaper_;
}

double DrawText::LineHeight() {
  return CurrentShaper().face().metrics().cell_height * EmPixels() / 1000.0 + line_spacing_;
}

void DrawText::Measure(std::u16string_view text) {
  platform::Shaper& shaper = CurrentShaper();
  const double em = EmPixels();
  if (measured_shaper_ == &shaper && text == measured_text_ && measured_rtl_ == rtl_reading_ &&
      measured_html_ == html_tags_ && measured_spacing_ == char_spacing_ && measured_em_ == em) {
    return;
  }
  // A long text is not kept for the next call: copying it would cost more than measuring
  // it again, and it is not a line a writer shapes whole.
  const bool whole = text.size() <= kShapePiece;
  measured_from_source_ = false;
  if (whole) {
    measured_text_.assign(text);
    measured_shaper_ = &shaper;
  } else {
    measured_text_.clear();
    measured_shaper_ = nullptr;
  }
  measured_rtl_ = rtl_reading_;
  measured_html_ = html_tags_;
  measured_spacing_ = char_spacing_;
  measured_em_ = em;

  widths_.assign(text.size(), 0.0);
  cluster_start_.assign(text.size() + 1, false);
  cluster_start_[text.size()] = true;
  runs_.clear();
  if (text.empty()) return;
  const double scale = em / 1000.0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = PieceEnd(text, start);
    if (whole) {
      ShapeWhole(shaper, text);
    } else {
      shaper.ShapeLine(text.substr(start, end - start), rtl_reading_, runs_);
    }
    for (const auto& run : runs_) {
      for (const auto& g : run.glyphs) {
        const std::size_t at = start + g.cluster;
        if (at >= end) continue;
        widths_[at] += g.advance * scale;
        cluster_start_[at] = true;
      }
    }
    start = end;
  }
  if (!whole) {
    runs_.clear();
    runs_.shrink_to_fit();
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (html_tags_) {
      const std::size_t end = TagEnd(text, i);
      if (end != i) {
        std::fill(widths_.begin() + static_cast<std::ptrdiff_t>(i), widths_.begin() + static_cast<std::ptrdiff_t>(end),
                  0.0);
        i = end - 1;
        continue;
      }
    }
    // Spacing follows each drawn character; what draws nothing takes none.
    const char16_t c = text[i];
    if (IsLowSurrogate(c) || platform::IsDefaultIgnorable(c) || (platform::IsControl(c) && c != u'\t')) continue;
    widths_[i] += char_spacing_;
  }
}

void DrawText::ShapeWhole(platform::Shaper& shaper, std::u16string_view text) {
  auto matches = [&](std::size_t i) {
    const LineSource& line = line_sources_[i];
    const ShapedParagraph& p = paragraphs_[line.paragraph];
    return line.length == text.size() && p.shaper == &shaper && p.rtl == rtl_reading_ &&
           std::u16string_view(p.text).substr(line.start, line.length) == text;
  };
  // Lines are mostly measured in the order they were laid out in.
  std::size_t found = line_sources_.size();
  if (next_source_ < line_sources_.size() && matches(next_source_)) {
    found = next_source_;
  } else if (!line_sources_.empty()) {
    const auto [from, to] = source_index_.equal_range(std::hash<std::u16string_view>{}(text));
    for (auto it = from; it != to && found == line_sources_.size(); ++it) {
      if (matches(it->second)) found = it->second;
    }
  }
  if (found == line_sources_.size()) {
    shaper.ShapeLine(text, rtl_reading_, runs_);
    return;
  }
  const LineSource& line = line_sources_[found];
  const ShapedParagraph& p = paragraphs_[line.paragraph];
  shaper.ShapePart(p.text, p.rtl, p.runs, line.start, line.length, runs_);
  next_source_ = found + 1;
  measured_from_source_ = true;
}

const std::vector<platform::ShapedRun>* DrawText::LastShaped(std::u16string_view text,
                                                             const platform::FontFace& face, bool rtl) const {
  if (measured_shaper_ == nullptr || &measured_shaper_->face() != &face || measured_rtl_ != rtl ||
      text != measured_text_ || text.empty()) {
    return nullptr;
  }
  return &runs_;
}

const std::vector<platform::ShapedRun>& DrawText::ShapedLine(std::u16string_view line) {
  Measure(line);
  return runs_;
}

double DrawText::LineWidth(std::u16string_view line) {
  Measure(line);
  double total = 0;
  for (double w : widths_) total += w;
  return total;
}

double DrawText::CalcWidth() {
  double widest = 0;
  for (const auto& line : lines_) widest = std::max(widest, LineWidth(line));
  return widest;
}

std::size_t DrawText::TagLength(std::u16string_view text, std::size_t i) { return TagEnd(text, i) - i; }

std::u16string DrawText::StripTags(std::u16string_view line) {
  std::u16string plain;
  plain.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::size_t end = TagEnd(line, i);
    if (end != i) {
      i = end - 1;
      continue;
    }
    plain += line[i];
  }
  return plain;
}

std::u16string DrawText::WrappedText() const {
  std::u16string text;
  for (const auto& line : lines_) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

void DrawText::SetText(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const auto& line : lines) {
    text += line;
    text += u"\r\n";
  }
  SetText(text);
}

void DrawText::SetText(std::u16string_view text) {
  lines_.clear();
  laying_out_ = false;
  const double room = NearVertical(rotation_) ? rect_.Height() : rect_.Width();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    const std::u16string_view paragraph = text.substr(start, end - start);
    if (word_wrap_ && !paragraph.empty()) {
      WrapParagraph(paragraph, room - paragraph_gap_, room);
    } else {
      lines_.emplace_back(paragraph);
    }
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
}

void DrawText::WrapParagraph(std::u16string_view p, double room_first, double room) {
  // The whole paragraph shaped at once; a line's width is the sum over its units, and
  // a word may be cut only where a shaped cluster starts.
  Measure(p);
  // A paragraph shaped here is kept for its lines; one that is itself a line kept
  // from before (a writer laying out each line alone) leaves what is kept as it is.
  ShapedParagraph* kept = nullptr;
  if (!measured_from_source_ && measured_shaper_ != nullptr) {
    if (!laying_out_) {
      laying_out_ = true;
      paragraph_count_ = paragraph_units_ = 0;
      line_sources_.clear();
      source_index_.clear();
      next_source_ = 0;
    }
    if (paragraph_units_ + p.size() <= kKeptParagraphUnits) {
      if (paragraphs_.size() <= paragraph_count_) paragraphs_.resize(paragraph_count_ + 1);
      kept = &paragraphs_[paragraph_count_++];
      kept->text.assign(p);
      kept->shaper = measured_shaper_;
      kept->rtl = rtl_reading_;
      kept->runs = runs_;
      paragraph_units_ += p.size();
    }
  }

  const std::vector<double>& w = widths_;
  const std::vector<bool>& cluster_start = cluster_start_;
  std::vector<bool> in_tag(p.size(), false);
  if (html_tags_) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      const std::size_t end = TagEnd(p, i);
      if (end == i) continue;
      for (std::size_t k = i; k < end; ++k) in_tag[k] = true;
      i = end - 1;
    }
  }
  auto is_space = [&](std::size_t i) { return p[i] == u' ' && !in_tag[i]; };

  const std::size_t n = p.size();
  std::size_t pos = 0;
  bool first = true;
  while (pos < n) {
    const double limit = (first ? room_first : room) + kEpsilon;
    first = false;
    double width = 0;
    std::size_t i = pos;
    std::size_t cut_end = 0, cut_next = 0;  // the last space run seen: line end and next start
    bool have_cut = false;
    std::size_t line_end = n, next = n;
    while (i < n) {
      if (is_space(i)) {
        std::size_t k = i;
        while (k < n && is_space(k)) {
          width += w[k];
          ++k;
        }
        if (i > pos) {
          have_cut = true;
          cut_end = i;
          cut_next = k;
        }
        i = k;
        continue;
      }
      std::size_t k = i;
      double word = 0;
      while (k < n && !is_space(k)) word += w[k++];
      if (width + word <= limit) {
        width += word;
        i = k;
        continue;
      }
      if (have_cut) {
        line_end = cut_end;
        next = cut_next;
      } else if (word_break_) {
        // Take whole clusters while they fit, at least one.
        std::size_t cut = i;
        double taken = width;
        std::size_t j = i;
        while (j < k) {
          std::size_t e = j + 1;
          double cw = w[j];
          while (e < k && !cluster_start[e]) cw += w[e++];
          if (cut > pos && taken + cw > limit) break;
          taken += cw;
          cut = e;
          j = e;
        }
        line_end = cut;
        next = cut;
      } else {
        line_end = k;
        next = k;
        while (next < n && is_space(next)) ++next;
      }
      break;
    }
    lines_.emplace_back(p.substr(pos, line_end - pos));
    if (kept != nullptr) {
      source_index_.emplace(std::hash<std::u16string_view>{}(p.substr(pos, line_end - pos)), line_sources_.size());
      line_sources_.push_back({paragraph_count_ - 1, pos, line_end - pos});
    }
    pos = next;
  }
}

}  // namespace kx::report
