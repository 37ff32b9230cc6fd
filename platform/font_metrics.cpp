/*
 * Turns an sfnt face's head, hhea, OS/2 and post tables into OutlineMetrics at an em of 1000,
 * scaling every font-unit value with the same rounding. MetricsOrFallback chooses between those
 * metrics and the fallback face's, and ToUtf8 turns UTF-16 family names into UTF-8 for lookups and
 * messages.
 */
#include "platform/font_metrics.h"

#include <cstdlib>
#include <string>

#include FT_TRUETYPE_TABLES_H

namespace kx::platform {
namespace {

// round(numerator / denominator), halves away from zero; denominator > 0.
long long DivideRounded(long long numerator, long long denominator) {
  // Doubling the numerator and adding the denominator rounds the magnitude half up, and the sign
  // is put back afterwards, so halves go away from zero: 3 over 2 gives 2, and -3 over 2 gives -2.
  const long long magnitude = (2 * std::llabs(numerator) + denominator) / (2 * denominator);
  return numerator < 0 ? -magnitude : magnitude;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate joins the next unit only when that unit is a low surrogate. The pair U+D83D
    // U+DE00 gives 0x1F600 and four bytes; a lone surrogate of either kind becomes U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int ScaleToEm1000(long value, long units_per_em) {
  return static_cast<int>(DivideRounded(static_cast<long long>(value) * 1000, units_per_em));
}

std::optional<OutlineMetrics> ReadOutlineMetrics(FT_Face face) {
  if (face == nullptr || !FT_IS_SFNT(face) || !FT_IS_SCALABLE(face)) return std::nullopt;
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  if (head == nullptr || hhea == nullptr || os2 == nullptr || post == nullptr || os2->version == 0xFFFF) {
    return std::nullopt;
  }
  const long upem = head->Units_Per_EM;
  // An em of zero would divide by zero, and a negative one would flip every sign, so such a face
  // counts as having no metrics.
  if (upem <= 0) return std::nullopt;
  const auto scale = [upem](long v) { return ScaleToEm1000(v, upem); };

  OutlineMetrics m;
  m.bbox_left = scale(head->xMin);
  m.bbox_bottom = scale(head->yMin);
  m.bbox_right = scale(head->xMax);
  m.bbox_top = scale(head->yMax);
  // italicAngle is 16.16 fixed point, so times 10 over 65536 gives tenths of a degree: -12 degrees
  // is -786432, which yields -120.
  m.italic_angle = static_cast<int>(DivideRounded(static_cast<long long>(post->italicAngle) * 10, 65536));
  m.ascent = scale(os2->sTypoAscender);
  m.descent = scale(os2->sTypoDescender);
  // The text cell: ascent and descent are rounded each on its own, as for pixels.
  long cell_ascent = os2->usWinAscent;
  long cell_descent = os2->usWinDescent;
  // hhea is used only when both win values are 0; its descender is negative, hence the sign flip.
  // At 2048 units per em, win values 1854 and 434 scale to 905 and 212, giving a cell of 1117 and
  // an internal leading of 117.
  if (cell_ascent == 0 && cell_descent == 0) {
    cell_ascent = hhea->Ascender;
    cell_descent = -hhea->Descender;
  }
  m.cell_height = scale(cell_ascent) + scale(cell_descent);
  m.internal_leading = m.cell_height - 1000;
  m.weight = os2->usWeightClass;
  m.avg_char_width = scale(os2->xAvgCharWidth);
  m.max_char_width = scale(hhea->advance_Width_Max);
  // usDefaultChar exists from OS/2 version 2 on.
  if (os2->version >= 2 && os2->usDefaultChar > 0 && os2->usDefaultChar < 256) {
    m.default_char = static_cast<std::uint8_t>(os2->usDefaultChar);
  } else {
    m.default_char = 0x1F;
  }
  return m;
}

OutlineMetrics MetricsOrFallback(const std::optional<OutlineMetrics>& own, const FontRequest& request,
                                 const std::function<std::optional<OutlineMetrics>()>& fallback) {
  // The fallback runs only when the face has no metrics of its own.
  if (own) return *own;
  if (fallback) {
    if (std::optional<OutlineMetrics> other = fallback()) return *other;
  }
  throw FontError("No outline metrics for the font \"" + ToUtf8(request.family) + "\", nor for Arial");
}

}  // namespace kx::platform
