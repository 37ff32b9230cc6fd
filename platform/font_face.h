#pragma once
// Font lookup (fontconfig), outline metrics at an em of 1000 (FreeType) and the
// raw font file bytes: everything the PDF writer and the text layout need to know
// about one font before any text is shaped with it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_error.h"

namespace kx::platform {

// A font as the report names it. Underline and strike-out take no part: they do
// not change the face.
struct FontRequest {
  std::u16string family;
  bool bold = false;
  bool italic = false;

  friend bool operator==(const FontRequest&, const FontRequest&) = default;
};

// Outline metrics at an em of 1000 units, so every value is already in PDF
// glyph-space units (1/1000 em). Each font-unit value v is scaled as the Windows
// font engine does at a 1000-pixel em: round(v * 1000 / unitsPerEm), halves away
// from zero. The source table of every field is named next to it.
struct OutlineMetrics {
  // head xMin, yMin, xMax, yMax.
  int bbox_left = 0;
  int bbox_bottom = 0;
  int bbox_right = 0;
  int bbox_top = 0;
  // post italicAngle (16.16 degrees) times 10, rounded: tenths of a degree,
  // negative for a forward slant (-120 for a 12 degree italic).
  int italic_angle = 0;
  // OS/2 sTypoAscender and sTypoDescender (descent negative): the typographic
  // ascent and descent that the outline metrics of Windows report.
  int ascent = 0;
  int descent = 0;
  // cell_height minus the em (1000).
  int internal_leading = 0;
  // Scaled OS/2 usWinAscent plus scaled usWinDescent, each rounded on its own as
  // for a text cell (hhea ascender and -descender when both win values are 0).
  int cell_height = 0;
  // OS/2 usWeightClass (400 regular, 700 bold).
  int weight = 0;
  // OS/2 xAvgCharWidth and hhea advanceWidthMax, scaled.
  int avg_char_width = 0;
  int max_char_width = 0;
  // The single-byte default character: OS/2 usDefaultChar when it is between 1
  // and 255, else 0x1F, which is what the Windows font engine reports for a
  // TrueType font that names none. Used as the Unicode value of glyphs that do
  // not stand for exactly one code unit.
  std::uint8_t default_char = 0x1F;
};

// How a face's outlines are stored: "glyf" quadratic outlines, or a CFF table
// (OpenType files that start with "OTTO"); kOther for bitmap and Type 1 faces.
enum class OutlineFormat { kTrueType, kCff, kOther };

class FontError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// One resolved face, kept for a whole export. Its state is fixed at creation, so
// one face may be shared (the cache of Open hands out the same object); shaping
// state lives in Shaper.
class FontFace : public std::enable_shared_from_this<FontFace> {
 public:
  // Resolves the request with fontconfig ("Arial" gives Liberation Sans, bold
  // and italic the matching faces; an unknown family gives fontconfig's best
  // substitute). Results are cached per (family, bold, italic) for the life of
  // the process; the cache is guarded by a mutex. Throws FontError when the
  // matched file cannot be read as a font or no metrics can be had.
  static std::shared_ptr<FontFace> Open(const FontRequest& request);
  // Whether Open has `request` in its cache already (it would open nothing).
  static bool IsOpen(const FontRequest& request);

  // Opens the face at `face_index` of the file at `path` for `request`,
  // bypassing fontconfig and the cache. Throws FontError as Open.
  static std::shared_ptr<FontFace> OpenFile(const FontRequest& request, const std::string& path,
                                            int face_index = 0);

  // A face that draws every character of `chars` (code points) as a typographer
  // would set it beside the report font: a real bold for bold text first, then
  // the report font's generic family (sans-serif for Arial), the slant, a face
  // drawn for the text's language (TextLanguage under the user's locale: Noto
  // Sans CJK JP for Japanese, Nastaliq for Urdu), the nearest weight; the outline
  // format plays no part. Null when no installed face covers them. Results are
  // cached for the life of the process per request, characters and language;
  // one file and index always give the same face object.
  static std::shared_ptr<FontFace> OpenFallback(const FontRequest& request, std::u32string_view chars);

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The request as asked ("Arial"), kept for every name written into the PDF.
  const FontRequest& request() const;
  // Family name of the face really used (e.g. "Liberation Sans"), UTF-8.
  const std::string& resolved_family() const;
  // The face's PostScript name ("DejaVuSans-Bold"); empty when it has none.
  const std::string& postscript_name() const;
  const std::string& file_path() const;
  // Index of the face in its file (non-zero only inside a collection).
  int face_index() const;
  // True for a TrueType/OpenType face with outlines and an OS/2 table.
  bool is_outline() const;
  OutlineFormat outline_format() const;
  // The glyph the face's character map gives for `c`; 0 when it has none.
  std::uint16_t NominalGlyph(char32_t c) const;
  // The face's own metrics or, when it is not an outline face, those of
  // "Arial" (same bold and italic).
  const OutlineMetrics& metrics() const;
  // The raw bytes of the whole file (the whole collection if the face is in
  // one). Throws FontError when the file cannot be read.
  std::vector<std::uint8_t> FileData() const;
  // The face alone as an sfnt file: the file's bytes for a single face, the face's
  // own tables in a file of their own for a face inside a collection (for
  // programs that load only a file's first face). Throws FontError when the file
  // cannot be read.
  std::vector<std::uint8_t> FaceData() const;
  // One table of the face ('head' tells one font file from another); empty when
  // the face has no such table or no outlines.
  std::vector<std::uint8_t> TableData(std::uint32_t tag) const;
  // Nominal advance of a glyph at em 1000 (hmtx, rounded as the metrics); 0
  // for a glyph index the face does not have.
  std::int32_t GlyphAdvance(std::uint16_t glyph) const;
  // Number of glyphs in the face.
  int glyph_count() const;

  struct Impl;  // FreeType/HarfBuzz state; used by Shaper

 private:
  explicit FontFace(std::unique_ptr<Impl> impl);
  friend class Shaper;

  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::platform
