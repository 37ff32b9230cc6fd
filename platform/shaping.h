#pragma once
// Turns one line of UTF-16 text into the glyphs a font really draws for it, in
// the order they stand on the line: bidi levels (FriBidi), runs of one script
// and direction, runs in visual order, each run shaped with HarfBuzz.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/font_face.h"

namespace kx::platform {

// Lengths in 1/1000 em, each rounded on its own (halves away from zero).
struct ShapedGlyph {
  std::uint16_t glyph = 0;          // glyph index in the face
  std::int32_t advance = 0;         // how far the pen moves after the glyph, kerning included
  std::int32_t x_offset = 0;        // where the glyph is drawn, from the pen (marks, attachment)
  std::int32_t y_offset = 0;        // upwards
  std::uint32_t cluster = 0;        // first UTF-16 code unit of the glyph's cluster, in the line
  std::uint32_t cluster_length = 0; // UTF-16 code units in that cluster
  bool cluster_start = false;       // first glyph, in logical order, of its cluster
  // HarfBuzz's mark: cutting the text where this glyph's cluster starts and shaping
  // the two sides alone could give other glyphs than shaping it whole.
  bool unsafe_to_break = false;
  std::uint32_t cluster_glyphs = 1; // glyphs in that cluster
  std::uint32_t cluster_index = 0;  // this glyph's place among them, in logical order
};

struct ShapedRun {
  int level = 0;            // bidi embedding level; odd = right to left
  std::uint32_t script = 0; // ISO 15924 tag as HarfBuzz spells it ('Latn', 'Hebr', 'Zyyy' for common)
  std::uint32_t start = 0;  // first UTF-16 code unit of the run in the line
  std::uint32_t length = 0; // UTF-16 code units in the run
  // The face the glyphs belong to: the shaper's own face, or a fallback face for
  // characters it has no glyph for. Lives as long as the shaper.
  const FontFace* face = nullptr;
  std::vector<ShapedGlyph> glyphs;  // in visual order, left to right
};

// One per FontFace, kept for the whole export: reuses its HarfBuzz buffer and
// scratch space across lines. Not thread-safe; faces may be shared between
// shapers on different threads.
class Shaper {
 public:
  explicit Shaper(std::shared_ptr<const FontFace> face);
  ~Shaper();
  Shaper(const Shaper&) = delete;
  Shaper& operator=(const Shaper&) = delete;

  const FontFace& face() const { return *face_; }

  // Splits the line into runs of one script and one bidi level (paragraph level
  // 1 when `rtl`, else 0), puts the runs in visual order and shapes each with
  // HarfBuzz's default features, kerning included, as every text engine does.
  // Glyphs of every run come left to right, each with its advance and offsets
  // (mark attachment, kerning) in font units scaled to em 1000. Invalid
  // UTF-16 (a lone surrogate) is shaped as U+FFFD. An empty line gives no runs.
  // Characters the face has no glyph for are shaped, in runs of their own, with
  // the fallback face fontconfig gives for them (FontFace::OpenFallback), one
  // face for as many of a run's characters as it covers; glyph 0 stays only
  // where no installed face has the character. Default-ignorable characters
  // give no glyph; TAB is shaped as a space and other controls give no glyph.
  std::vector<ShapedRun> ShapeLine(std::u16string_view line, bool rtl);
  // The same into `runs`, reusing its storage.
  void ShapeLine(std::u16string_view line, bool rtl, std::vector<ShapedRun>& runs);

  // What ShapeLine(text.substr(start, length), rtl) gives, where `shaped` is what
  // ShapeLine(text, rtl) gave with this shaper: a line of a paragraph shaped whole
  // for breaking. When the text and the part both come as one run of the same
  // script and even level in this face, and HarfBuzz marks both ends of the part
  // safe to break, the part's glyphs are taken from `shaped` (HarfBuzz's promise:
  // the same glyphs and positions as the part shaped alone), and true is returned;
  // otherwise the part is shaped. Taken glyphs may keep an unsafe_to_break mark the
  // part alone would not give them (the whole's context). `runs` must not be `shaped`.
  bool ShapePart(std::u16string_view text, bool rtl, const std::vector<ShapedRun>& shaped, std::size_t start,
                 std::size_t length, std::vector<ShapedRun>& runs);

  // Sum of the advances of the shaped line, in 1/1000 em.
  std::int64_t LineAdvance(std::u16string_view line, bool rtl);

 private:
  struct Scratch;

  // The line with its control characters replaced, as it is itemized and shaped.
  std::u16string_view DisplayForm(std::u16string_view line);
  bool TakePart(std::u16string_view text, bool rtl, const std::vector<ShapedRun>& shaped, std::size_t start,
                std::size_t length, std::vector<ShapedRun>& runs);

  // Faces drawing `item`'s code units that this shaper's face lacks; by unit.
  void AssignFallbackFaces(std::u16string_view line, std::uint32_t start, std::uint32_t end);

  std::shared_ptr<const FontFace> face_;
  std::unique_ptr<Scratch> scratch_;
  std::vector<std::shared_ptr<const FontFace>> fallbacks_;  // kept alive for the runs
};

}  // namespace kx::platform
