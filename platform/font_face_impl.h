#pragma once
// Private state of a FontFace, shared with the shaper only.

#include <mutex>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "platform/font_face.h"

namespace kx::platform {

struct FontFace::Impl {
  FontRequest request;
  std::string resolved_family;
  std::string postscript_name;
  std::string path;
  int index = 0;
  bool outline = false;
  OutlineFormat format = OutlineFormat::kOther;
  OutlineMetrics metrics;

  // sfnt faces: HarfBuzz's own OpenType functions over the file, at a scale of
  // one unit per font unit, made immutable so that shapers on several threads
  // may share it.
  hb_font_t* hb_font = nullptr;
  long units_per_em = 0;
  int glyph_count = 0;

  // Faces that are not sfnt (bitmap fonts) keep the FreeType face at its first
  // strike: their glyphs are the character map's, one per code point.
  FT_Face ft_face = nullptr;
  long strike_ppem_26_6 = 0;
  std::mutex ft_mutex;  // guards ft_face's glyph slot

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  // Advance of a glyph of a non-sfnt face at em 1000; 0 when it has none.
  std::int32_t BitmapAdvance(std::uint32_t glyph);
};

}  // namespace kx::platform
