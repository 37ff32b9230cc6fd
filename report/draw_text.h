#pragma once
// The engine's text layout object: breaks a memo's text into the lines that the
// preview, the printer and the PDF writer all draw, and measures them.
//
// Rules of the layout (all lengths in report pixels):
// - The text is split at its line breaks (CR LF, LF or CR) into paragraphs. A final
//   line break ends the last line without starting a new one, so "" gives no line,
//   "\r\n" one empty line and "A\r\n\r\nB" three lines, the middle one empty.
// - The width of a text is the sum of its shaped advances (the platform shaper at
//   em 1000, scaled to the font's pixel em |ReportFont::height|) plus the character
//   spacing once for every character (code point), the last one included.
// - With word wrap on, a paragraph is broken at spaces so that each line fits the
//   width of the text rectangle; the first line of a paragraph has the paragraph gap
//   less room. The spaces at a break belong to neither line. A word wider than the
//   room stays whole on a line of its own (the drawing clips it), unless word break
//   is on: then it is broken between characters (never inside a surrogate pair or a
//   shaped cluster), at least one character a line.
// - With word wrap off every paragraph is one line.
// - A rotation between 45 and 135 or 225 and 315 degrees lays the text across the
//   rectangle's height instead of its width.
// - With HTML tags on, the tags <b> <i> <u> <s> <sub> <sup> <font ...> and their
//   closing forms (any text from "<" to the next ">" that starts with a letter or
//   "/") take no room and are never broken; the lines keep them for the painter.
// - The line height is the font's cell height (the platform's cell height at em
//   1000, scaled to the pixel em) plus the line spacing.
// - Clipped, Wysiwyg and the scale factors do not change the breaking: lines are
//   measured at report resolution, so every device breaks them alike.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/shaping.h"
#include "report/report_font.h"

namespace kx::report {

struct TextRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

class DrawText {
 public:
  DrawText();
  ~DrawText();
  DrawText(const DrawText&) = delete;
  DrawText& operator=(const DrawText&) = delete;

  // The engine's one instance, shared by preview, printing and exports.
  static DrawText& Shared();

  // Exclusive use of the object; every caller configures and reads it under the lock.
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

  // `scale` sets the text at that share of the font's em (a memo shrunk to fit its box).
  void SetFont(const ReportFont& font, double scale = 1);
  void SetOptions(bool word_wrap, bool html_tags, bool rtl_reading, bool word_break, bool clipped, bool wysiwyg,
                  int rotation);
  void SetGaps(double paragraph_gap, double char_spacing, double line_spacing);
  void SetDimensions(double scale_x, double scale_y, double print_scale, const TextRect& original_rect,
                     const TextRect& scaled_rect);
  // Lays the text (lines separated by line breaks) out in the rectangle.
  void SetText(std::u16string_view text);
  void SetText(const std::vector<std::u16string>& lines);

  // Step from one line's baseline to the next.
  double LineHeight();
  // The laid-out lines, each followed by CR LF.
  std::u16string WrappedText() const;
  const std::vector<std::u16string>& lines() const { return lines_; }
  // Width of the widest laid-out line.
  double CalcWidth();
  // Width of one line of text with the current font, spacing and options.
  double LineWidth(std::u16string_view line);

  // The glyph runs of one line with the current font and options; each run names
  // its face, a fallback face where the font has no glyph. Valid until the next
  // measurement.
  const std::vector<platform::ShapedRun>& ShapedLine(std::u16string_view line);
  // The face of the current font.
  const platform::FontFace& Face() { return CurrentShaper().face(); }

  // The glyph runs of the last text measured, when that was `text` in `face` with
  // the given direction: a writer about to shape the same line can take them.
  const std::vector<platform::ShapedRun>* LastShaped(std::u16string_view text, const platform::FontFace& face,
                                                     bool rtl) const;

  // The line without its HTML tags (only meaningful with HTML tags on).
  static std::u16string StripTags(std::u16string_view line);
  // Length of the tag that starts at `i`, 0 when none does.
  static std::size_t TagLength(std::u16string_view text, std::size_t i);

  const ReportFont& font() const { return font_; }
  bool html_tags() const { return html_tags_; }
  bool rtl_reading() const { return rtl_reading_; }

 private:
  platform::Shaper& CurrentShaper();
  double EmPixels() const { return font_.EmPixels() * em_scale_; }
  // Advance in report pixels of each code unit of `text` (a cluster's advance sits on
  // its first code unit), character spacing included; tags are zero when HTML is on;
  // and which units start a shaped cluster. The last text measured is remembered, as
  // a line is usually measured right after it was laid out.
  void Measure(std::u16string_view text);
  // Shapes `text` into runs_, taking its glyphs from the paragraph it was laid out
  // from where that paragraph was shaped whole with the same shaper.
  void ShapeWhole(platform::Shaper& shaper, std::u16string_view text);
  void WrapParagraph(std::u16string_view paragraph, double room_first, double room);

  std::mutex mutex_;
  ReportFont font_;
  double em_scale_ = 1;
  bool word_wrap_ = true, html_tags_ = false, rtl_reading_ = false, word_break_ = false;
  int rotation_ = 0;
  double paragraph_gap_ = 0, char_spacing_ = 0, line_spacing_ = 0;
  TextRect rect_;
  std::vector<std::u16string> lines_;

  using FaceKey = std::tuple<std::u16string, bool, bool>;
  std::map<FaceKey, std::unique_ptr<platform::Shaper>> shapers_;
  platform::Shaper* shaper_ = nullptr;
  // The last text measured and what it was measured with.
  std::u16string measured_text_;
  const platform::Shaper* measured_shaper_ = nullptr;
  bool measured_rtl_ = false, measured_html_ = false;
  double measured_spacing_ = 0, measured_em_ = 0;
  std::vector<double> widths_;
  std::vector<bool> cluster_start_;
  std::vector<platform::ShapedRun> runs_;

  // The paragraphs of the last text laid out, as shaped for breaking, and where each
  // of their lines lies in them: a line measured or drawn afterwards is not shaped
  // again where HarfBuzz says its glyphs are the same (Shaper::ShapePart).
  struct ShapedParagraph {
    std::u16string text;
    const platform::Shaper* shaper = nullptr;
    bool rtl = false;
    std::vector<platform::ShapedRun> runs;
  };
  struct LineSource {
    std::size_t paragraph = 0, start = 0, length = 0;
  };
  std::vector<ShapedParagraph> paragraphs_;  // the first paragraph_count_ are in use
  std::size_t paragraph_count_ = 0, paragraph_units_ = 0;
  std::vector<LineSource> line_sources_;
  std::unordered_multimap<std::size_t, std::size_t> source_index_;  // hash of a line's text: its source
  std::size_t next_source_ = 0;  // where the next line is looked for first
  bool laying_out_ = false;      // SetText has started to remember its paragraphs
  bool measured_from_source_ = false;
};

// Takes the layout object's lock for a scope.
class DrawTextLock {
 public:
  explicit DrawTextLock(DrawText& text) : text_(text) { text_.Lock(); }
  ~DrawTextLock() { text_.Unlock(); }
  DrawTextLock(const DrawTextLock&) = delete;
  DrawTextLock& operator=(const DrawTextLock&) = delete;

 private:
  DrawText& text_;
};

}  // namespace kx::report
