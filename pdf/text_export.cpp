#include "pdf/text_export.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_strings.h"
#include "pdf/truetype/truetype_font.h"
#include "pdf/vector_drawing.h"
#include "platform/unicode_text.h"
#include "report/draw_text.h"
#include "report/memo_fit.h"
#include "report/memo_layout.h"

namespace kx::pdf {
namespace {

using report::kClNone;

// The export's own lock around the shared layout object and the font registry.
std::mutex& TextMutex() {
  static std::mutex mutex;
  return mutex;
}

// Holds the layout object's lock, then the export's; gives them back in the same order.
class TextLocks {
 public:
  explicit TextLocks(report::DrawText& text) : text_(text) {
    text_.Lock();
    TextMutex().lock();
  }
  ~TextLocks() {
    text_.Unlock();
    TextMutex().unlock();
  }
  TextLocks(const TextLocks&) = delete;
  TextLocks& operator=(const TextLocks&) = delete;

 private:
  report::DrawText& text_;
};

std::string Join(std::initializer_list<Real> values) {
  std::string text;
  for (Real v : values) {
    if (!text.empty()) text += ' ';
    text += PdfNumber(v);
  }
  return text;
}

// The first code point of the cluster at `at`.
char32_t CodePointAt(std::u16string_view text, std::size_t at) {
  const char16_t unit = text[at];
  if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000) {
    return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[at + 1] - 0xDC00);
  }
  return unit;
}

// Glyph 0 is left only where no installed font has the character: say so, once a
// character per document.
void WarnMissing(FontRegistry& fonts, const PdfFont::WarningCallback& warn, std::u16string_view line,
                 const platform::ShapedRun& run) {
  for (const auto& g : run.glyphs) {
    if (g.glyph != 0 || g.cluster >= line.size()) continue;
    const char32_t c = CodePointAt(line, g.cluster);
    if (!fonts.FirstMissing(c)) continue;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    const std::string text = std::string("No installed font has the character ") + code + "; it is drawn as a box.";
    if (warn) {
      warn("Missing character", text);
    } else {
      truetype::PrintWarning("Missing character", text);
    }
  }
}

// The font operator: the font's resource name at a size, whole points as before.
void SetFont(ContentStream& out, const PdfFont& font, Real size) {
  const bool whole = std::floor(size) == size;
  out.WriteOp(font.name + " " + (whole ? std::to_string(static_cast<long>(size)) : PdfNumber(size)), "Tf");
}

// Writes glyphs where the shaping put them. The text position moves by each
// glyph's width in the font; where the shaped position differs (kerning, mark
// attachment), an adjustment in the glyph string moves it, and a vertical offset
// is a text rise. A string that needs neither stays a plain Tj, so text set at
// its widths writes what it always wrote. Lengths in 1/1000 em from the line's start.
class GlyphPlacer {
 public:
  GlyphPlacer(ContentStream& out, Real size) : out_(out), size_(size) {}

  void Place(const PdfFont& font, char16_t glyph, std::int64_t x, std::int32_t y) {
    if (y != rise_) {
      Flush();
      rise_ = y;
      out_.WriteOp(PdfNumber(Real(rise_) * size_ / 1000), "Ts");
    }
    if (written_ != x) {
      CloseString();
      array_ += std::to_string(written_ - x);
      adjusted_ = true;
    }
    if (!open_) {
      array_ += '<';
      open_ = true;
    }
    array_ += HexUtf16(std::u16string_view(&glyph, 1));
    written_ = x + font.Width(glyph);
  }

  // Ends the glyph string: before a font change, a marked passage, the line's end.
  void Flush() {
    CloseString();
    if (array_.empty()) return;
    if (adjusted_) {
      out_.WriteOp("[" + array_ + "]", "TJ");
    } else {
      out_.WriteOp(array_, "Tj");
    }
    array_.clear();
    adjusted_ = false;
  }

  // The rise back to the baseline once the line is done.
  void Finish() {
    Flush();
    if (rise_ != 0) out_.WriteOp("0", "Ts");
    rise_ = 0;
  }

 private:
  void CloseString() {
    if (!open_) return;
    array_ += '>';
    open_ = false;
  }

  ContentStream& out_;
  Real size_;
  std::int64_t written_ = 0;
  std::int32_t rise_ = 0;
  std::string array_;
  bool open_ = false, adjusted_ = false;
};

// The text operators of one line: glyphs of the memo's font as one string, as
// before; glyphs of fallback faces in their own fonts, the memo's font set again
// at the end; passages whose glyphs cannot tell their text marked with it.
// Everything that may fail is done before the first operator is written.
void WriteLineText(ContentStream& out, FontRegistry& fonts, const PdfFont::WarningCallback& warn, PdfFont& font,
                   std::u16string_view line, const std::vector<platform::ShapedRun>& runs, Real size) {
  struct Part {
    PdfFont* font;
    RemapPiece piece;
  };
  std::vector<Part> parts;
  std::vector<RemapPiece> pieces;
  for (const auto& run : runs) {
    PdfFont* run_font = &font;
    if (run.face != nullptr && run.face != &font.face()) {
      run_font = &fonts.FallbackFont(*run.face);
      fonts.OfferToPages(*run_font);
    }
    WarnMissing(fonts, warn, line, run);
    pieces.clear();
    run_font->RemapRun(line, run, pieces);
    for (auto& piece : pieces) {
      if (!parts.empty() && parts.back().font == run_font && !piece.needs_actual_text &&
          !parts.back().piece.needs_actual_text) {
        RemapPiece& last = parts.back().piece;
        last.glyphs += piece.glyphs;
        last.shaped.insert(last.shaped.end(), piece.shaped.begin(), piece.shaped.end());
      } else {
        parts.push_back({run_font, std::move(piece)});
      }
    }
  }

  GlyphPlacer placer(out, size);
  PdfFont* current = &font;
  std::int64_t pen = 0;
  for (const Part& part : parts) {
    if (part.font != current) {
      placer.Flush();
      SetFont(out, *part.font, size);
      current = part.font;
    }
    if (part.piece.needs_actual_text) {
      placer.Flush();
      out.WriteOp("/Span << /ActualText <FEFF" + HexUtf16(part.piece.actual_text) + "> >>", "BDC");
    }
    for (std::size_t k = 0; k < part.piece.glyphs.size(); ++k) {
      const platform::ShapedGlyph& g = part.piece.shaped[k];
      placer.Place(*part.font, part.piece.glyphs[k], pen + g.x_offset, g.y_offset);
      pen += g.advance;
    }
    if (part.piece.needs_actual_text) {
      placer.Flush();
      out.WriteOp("", "EMC");
    }
  }
  placer.Finish();
  if (parts.empty()) out.WriteOp("<>", "Tj");
  if (current != &font) SetFont(out, font, size);
}

// Rotation, ruled underlines and the lines of text; runs under both locks.
void WriteText(const PageContext& page, FontRegistry& fonts, const PdfFont::WarningCallback& warn,
               const report::MemoView& original, BoxTexts& box, report::DrawText& layout) {
  auto& out = page.content;
  auto& colors = page.colors;
  const PageGeometry& g = page.geometry;
  const Real fw = original.frame.width;

  // An active highlight is drawn with its font and fill in place of the memo's own;
  // a copy carries them, and the report's memo stays as it is.
  std::optional<report::MemoView> highlighted;
  if (original.highlight.active && original.highlight.has_font) {
    highlighted.emplace(original);
    highlighted->font = original.highlight.font;
    highlighted->color = original.highlight.color;
  }
  const report::MemoView& memo = highlighted ? *highlighted : original;

  // A memo whose tags are honoured takes the picture road; here they are plain text.
  const report::MemoFit fit = report::LayOutFittedMemo(layout, memo, /*honour_tags=*/false);
  if (const std::string shrunk = report::ShrinkWarning(memo, fit); !shrunk.empty()) {
    warn ? warn(report::kShrinkCaption, shrunk) : truetype::PrintWarning(report::kShrinkCaption, shrunk);
  }
  const Real lh = layout.LineHeight();

  if (memo.color != kClNone) {
    out.WriteOp(colors.PdfColor(memo.color), "rg");
    out.WriteOp(box.xl + " " + box.yb + " " + box.bw + " " + box.bh, "re");
    out.WriteOp("", "f");
  }
  DrawFrameLines(page, memo, box);

  const std::vector<std::u16string> lines = layout.lines();
  const report::MemoPlacement<Real> place{memo, lh, static_cast<int>(lines.size())};
  const bool rotated = memo.rotation > 0;
  if (rotated) {
    const Real a = Real(memo.rotation) * 3.14159265358979323846264338327950288L / 180;
    const Real s = std::sin(a), c = std::cos(a);
    const auto centre = place.RotationCentre();
    out.WriteOp(Join({c, s, -s, c, g.PdfX(centre.x), g.PdfY(centre.y)}), "cm");
  }

  if (memo.underlines && lh > 0) {
    const long rules = static_cast<long>(Real(memo.height) / lh);
    for (long k = 1; k <= rules; ++k) {
      const std::string y = PdfNumber(g.PdfY(Real(memo.abs_top) + Real(memo.gap_y) + 1 + Real(k) * lh));
      out.WriteOp(colors.PdfColor(memo.frame.color), "RG");
      out.WriteOp(PdfNumber(kPointsPerPixel * fw), "w");
      out.WriteOp(box.xl + " " + y, "m");
      out.WriteOp(box.xr + " " + y, "l");
      out.WriteOp("", "S");
    }
  }

  if (lines.empty()) return;
  const int k = fonts.FindPageFont(memo.font);
  PdfFont& font = *fonts.page_fonts()[static_cast<std::size_t>(k)];
  const bool simulated = IsStyleSimulatedFont(memo.font);
  const bool sb = memo.font.bold() && simulated;
  const bool si = memo.font.italic() && simulated;
  const Real size = fit.points;
  SetFont(out, *fonts.fonts()[static_cast<std::size_t>(k)], size);
  const report::Color tc = memo.font.color == kClNone ? 0 : memo.font.color;
  out.WriteOp(colors.PdfColor(tc), "rg");
  Real cs = kPointsPerPixel * memo.char_spacing;
  if (cs != 0) out.WriteOp(PdfNumber(cs), "Tc");
  const Real uo = Real(0.12) * size, so = Real(0.28) * size;
  layout.SetGaps(0, memo.char_spacing, memo.line_spacing);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    if (line.empty()) continue;  // keeps its slot
    if (memo.h_align != report::HAlign::kRight) cs = 0;
    layout.SetText(std::vector<std::u16string>{line});
    const Real w = layout.CalcWidth();
    Real xpt, ypt;
    if (rotated) {
      const auto pos = place.Rotated(static_cast<int>(i), w);
      xpt = pos.x + cs;
      ypt = pos.y;
    } else {
      const auto pos = place.Unrotated(static_cast<int>(i), w);
      xpt = g.PdfX(pos.x) + cs;
      ypt = g.PdfY(pos.y);
    }
    const std::string xy = PdfNumber(xpt) + " " + PdfNumber(ypt);
    out.WriteOp("", "BT");
    out.WriteOp(xy, "Td");
    if (si) out.WriteOp("1 0 0.3333 1 " + xy, "Tm");
    if (sb) {
      // Simulated bold: fill and stroke, the three operators on one line.
      out.AppendOp("2", "Tr");
      out.AppendOp(PdfNumber(Real(size) / 35), "w");
      out.WriteOp(colors.PdfColor(tc), "RG");
    }
    // The layout object has just shaped this very line; with the same face that is
    // exactly what the font's own shaper would give.
    const auto* shaped = layout.LastShaped(line, font.face(), memo.rtl_reading);
    WriteLineText(out, fonts, warn, font, line, shaped ? *shaped : font.Shape(line, memo.rtl_reading), size);
    out.WriteOp("", "ET");
    if (sb) out.WriteOp("0", "Tr");
    const Real end_x = xpt + kPointsPerPixel * w;
    if (memo.font.style & report::kFsUnderline) {
      out.WriteOp(colors.PdfColor(tc), "RG");
      out.WriteOp(PdfNumber(Real(0.08) * size), "w");
      out.WriteOp(PdfNumber(xpt) + " " + PdfNumber(ypt - uo), "m");
      out.WriteOp(PdfNumber(end_x) + " " + PdfNumber(ypt - uo), "l");
      out.WriteOp("", "S");
    }
    if (memo.font.style & report::kFsStrikeOut) {
      out.WriteOp(colors.PdfColor(tc), "RG");
      out.WriteOp(PdfNumber(Real(0.08) * size), "w");
      out.WriteOp(PdfNumber(xpt) + " " + PdfNumber(ypt + so), "m");
      out.WriteOp(PdfNumber(end_x) + " " + PdfNumber(ypt + so), "l");
      out.WriteOp("", "S");
    }
  }
}

}  // namespace

void ExportMemo(const PageContext& page, FontRegistry& fonts, const PdfFont::WarningCallback& warn,
                const report::MemoView& memo, BoxTexts box) {
  auto& out = page.content;
  auto& colors = page.colors;
  const PageGeometry& g = page.geometry;
  const Real left = memo.abs_left, top = memo.abs_top, width = memo.width, height = memo.height;
  const Real fw = memo.frame.width;

  out.WriteOp("", "q");
  out.WriteOp(Join({g.PdfX(left - fw), g.PdfY(top + height + fw), kPointsPerPixel * (2 * fw + width),
                    kPointsPerPixel * (2 * fw + height)}),
              "re");
  out.WriteOp("", "W");
  out.WriteOp("", "n");

  const Real sw = memo.frame.shadow_width;
  const Real c = width - sw, d = height - sw;
  if (memo.frame.drop_shadow) {
    box.bw = PdfNumber(kPointsPerPixel * c);
    box.bh = PdfNumber(kPointsPerPixel * d);
    box.xr = PdfNumber(g.PdfX(left + c));
    box.yb = PdfNumber(g.PdfY(top + d));
    const std::string sc = colors.PdfColor(memo.frame.shadow_color);
    out.WriteOp(sc, "rg");
    out.WriteOp(sc, "RG");
    out.WriteOp(Join({g.PdfX(left + c), g.PdfY(top + height), kPointsPerPixel * sw, kPointsPerPixel * d}), "re");
    out.WriteOp("", "B");
    out.WriteOp(Join({g.PdfX(left + sw), g.PdfY(top + height), kPointsPerPixel * c, kPointsPerPixel * sw}), "re");
    out.WriteOp("", "B");
  }

  {
    report::DrawText& layout = report::DrawText::Shared();
    TextLocks locks(layout);
    WriteText(page, fonts, warn, memo, box, layout);
  }
  out.WriteOp("", "Q");
}

}  // namespace kx::pdf
