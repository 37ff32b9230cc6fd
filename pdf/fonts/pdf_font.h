#pragma once
// One document font: a report font's face, the glyphs drawn with it during the
// export, their widths and the text each stands for.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/truetype/truetype_error.h"
#include "platform/error_place.h"
#include "platform/font_face.h"
#include "platform/shaping.h"
#include "report/report_font.h"

namespace kx::pdf {

// A font file the TrueType reader refused, with the file and the damaged table as its place.
class FontFileError : public truetype::TrueTypeError, public platform::PlacedError {
 public:
  FontFileError(const std::string& message, std::string table, platform::ErrorPlace place)
      : truetype::TrueTypeError(message, std::move(table)), platform::PlacedError(std::move(place)) {}
};

// The face a document font draws with. Simulated faces are drawn upright and
// regular: the writer adds bold and italic itself.
platform::FontRequest FaceRequestFor(const report::ReportFont& font);

// Glyphs of a line in one font, drawn with one text operator. When the font's
// text map cannot give these glyphs' text (one glyph id already stands for
// other text in this document), `actual_text` holds what they stand for.
struct RemapPiece {
  std::u16string glyphs;                      // glyph indices, one code unit each
  std::vector<platform::ShapedGlyph> shaped;  // each glyph's advance and offsets, in the same order
  std::u16string actual_text;
  bool needs_actual_text = false;
};

class PdfFont {
 public:
  // Resolves the face of the report font (throws platform::FontError when there is none).
  explicit PdfFont(const report::ReportFont& font);
  // A font for a fallback face: named by the face's own PostScript name, drawn as
  // the face is (no simulated style).
  explicit PdfFont(std::shared_ptr<const platform::FontFace> fallback_face);
  ~PdfFont();
  PdfFont(const PdfFont&) = delete;
  PdfFont& operator=(const PdfFont&) = delete;

  // The glyph indices of the line in visual order, one code unit per glyph. Glyphs
  // drawn for the first time are recorded with their advance and their text.
  std::u16string RemapString(std::u16string_view str, bool rtl);
  // The same for a line this font's face has already shaped (in the given direction).
  std::u16string RemapShaped(std::u16string_view str, const std::vector<platform::ShapedRun>& runs);
  // The line shaped with this font's face and its fallbacks; valid until the next call.
  const std::vector<platform::ShapedRun>& Shape(std::u16string_view str, bool rtl);
  // Appends the glyphs of one run of `str` (shaped with this font's face) to `pieces`.
  // A glyph's text is fixed by its first use: a cluster of as many glyphs as code
  // units, in the order of their characters, gives each glyph its own unit;
  // otherwise the cluster's first glyph stands for the whole cluster and the others
  // for nothing, and the cluster is marked with its text; so is a cluster with a
  // joiner in it (the font's text map cannot hold one) and a later use of a glyph
  // that would need other text than its first use gave it. Left to right, a word
  // with such a cluster, or with marks placed off their pen position, is one piece
  // marked with the word's text; right to left, a cluster whose marks are placed
  // off their pen position is marked with its own text. A glyph's width is its own advance in the face,
  // or 0 where shaping made it a mark of no advance.
  void RemapRun(std::u16string_view str, const platform::ShapedRun& run, std::vector<RemapPiece>& pieces);

  // The PDF base font name: escaped face name, style suffix, bytes above 127 as #XX.
  std::string GetFontName() const;

  // The font file to embed: the face's file (the whole collection when it lives in
  // one) packed to the glyphs used so far. Empty when the platform has no file data.
  // A face with CFF outlines gives a CID-keyed CFF program instead, or nothing
  // (format kNone, with a warning) when it cannot be subset.
  // The reader's warnings (caption, text) go to `warn`.
  using WarningCallback = std::function<void(const std::string& caption, const std::string& text)>;
  std::vector<std::uint8_t> GetFontFile(const WarningCallback& warn = {});

  const report::ReportFont& source_font() const { return source_font_; }
  const platform::FontFace& face() const { return *face_; }
  bool is_fallback() const { return fallback_; }
  // Outline metrics at em 1000 (the Arial fallback's for faces without outlines).
  const platform::OutlineMetrics& metrics() const { return face_->metrics(); }

  // Parallel lists, in order of first use.
  const std::vector<std::int32_t>& widths() const { return widths_; }
  // The width recorded for a used glyph, as the font's widths array gives it.
  std::int32_t Width(std::uint16_t glyph) const { return widths_[static_cast<std::size_t>(slot_[glyph])]; }
  const std::vector<std::uint16_t>& used_alphabet() const { return used_alphabet_; }
  // The UTF-16 code units each used glyph stands for (see RemapRun); empty for a
  // glyph that stands for no text. Control and default-ignorable characters are
  // left out; TAB stands as a space.
  const std::vector<std::u16string>& used_alphabet_unicode() const { return used_alphabet_unicode_; }

  std::string name;  // "/F" and the registry index
  std::uint32_t reference = 0;
  bool saved = false;
  bool pack_font = true;
  std::vector<std::uint8_t> font_data;
  // What GetFontFile produced: a TrueType font, a CID-keyed CFF program, or nothing to embed.
  enum class FontFileFormat { kTrueType, kCidCff, kNone };
  FontFileFormat font_file_format = FontFileFormat::kTrueType;

 private:
  bool IsUsed(std::uint16_t glyph) const { return glyph < slot_.size() && slot_[glyph] >= 0; }
  void Record(std::uint16_t glyph, std::int32_t advance, std::u16string unicode);

  report::ReportFont source_font_;
  bool fallback_ = false;
  std::shared_ptr<const platform::FontFace> face_;
  std::unique_ptr<platform::Shaper> shaper_;
  std::vector<platform::ShapedRun> runs_;  // reused across lines

  std::vector<std::int32_t> widths_;
  std::vector<std::uint16_t> used_alphabet_;
  std::vector<std::u16string> used_alphabet_unicode_;
  // Where each glyph index stands in the lists; -1 while unused.
  std::vector<std::int32_t> slot_;
  struct Cluster;
  std::vector<Cluster> clusters_;  // RemapRun's scratch, reused across runs
};

}  // namespace kx::pdf
