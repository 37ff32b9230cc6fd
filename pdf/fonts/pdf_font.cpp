#include "pdf/fonts/pdf_font.h"


#include "pdf/fonts/style_simulated.h"
#include "pdf/pdf_strings.h"
#include "pdf/truetype/truetype_collection.h"
#include "platform/code_page.h"

namespace kx::pdf {
namespace {

// The face a document font draws with. Simulated faces are drawn upright and
// regular: the writer adds bold and italic itself.
platform::FontRequest RequestFor(const report::ReportFont& font) {
  if (IsStyleSimulatedFont(font)) return {font.name, false, false};
  return {font.name, font.bold(), font.italic()};
}

}  // namespace

PdfFont::PdfFont(const report::ReportFont& font) : source_font_(font) {
  source_font_.height = -1000;  // metrics and widths at em 1000: already PDF glyph units
  face_ = platform::FontFace::Open(RequestFor(font));
  shaper_ = std::make_unique<platform::Shaper>(face_);
}

PdfFont::~PdfFont() = default;

void PdfFont::Record(std::uint16_t glyph, std::int32_t advance, std::u16string unicode) {
  if (glyph >= used_.size()) used_.resize(std::size_t(glyph) + 1, false);
  if (used_[glyph]) return;
  used_[glyph] = true;
  used_alphabet_.push_back(glyph);
  widths_.push_back(advance);
  used_alphabet_unicode_.push_back(std::move(unicode));
}

std::u16string PdfFont::RemapString(std::u16string_view str, bool rtl) {
  if (str.empty()) return {};
  shaper_->ShapeLine(str, rtl, runs_);
  return RemapShaped(str, runs_);
}

std::u16string PdfFont::RemapShaped(std::u16string_view str, const std::vector<platform::ShapedRun>& runs) {
  std::u16string result;
  const char16_t default_char = metrics().default_char;
  for (const auto& run : runs) {
    for (const auto& g : run.glyphs) {
      result.push_back(static_cast<char16_t>(g.glyph));
      if (IsUsed(g.glyph)) continue;  // the first occurrence fixed width and text
      // The glyph that starts a cluster stands for all of its code units; the other
      // glyphs of the cluster add no text of their own.
      const bool whole_cluster =
          g.cluster_start && g.cluster_length > 0 && std::size_t(g.cluster) + g.cluster_length <= str.size();
      Record(g.glyph, g.advance,
             whole_cluster ? std::u16string(str.substr(g.cluster, g.cluster_length)) : std::u16string(1, default_char));
    }
  }
  return result;
}

std::string PdfFont::GetFontName() const {
  std::string name = platform::ToAnsi(source_font_.name);
  if (!IsStyleSimulatedFont(source_font_)) {
    std::string suffix;
    if (source_font_.bold()) suffix += "Bold";
    if (source_font_.italic()) suffix += "Italic";
    if (!suffix.empty()) name += "," + suffix;
  }
  return PdfNameText(name);
}

std::vector<std::uint8_t> PdfFont::GetFontFile(const WarningCallback& warn) {
  try {
    font_data = face_->FileData();
  } catch (const platform::FontError&) {
    font_data.clear();  // no data: an empty font stream is written
    return font_data;
  }
  if (!pack_font || font_data.empty()) return font_data;

  truetype::TrueTypeCollection collection(
      warn ? truetype::WarningCallback(warn) : truetype::WarningCallback(truetype::PrintWarning),
      [](std::u16string_view text) { return platform::FromAnsi(platform::ToAnsi(text)); });
  collection.Initialize(std::move(font_data));
  // The face really used is named by its own family (Arial is drawn with Liberation
  // Sans here), so that a collection yields the font the glyphs were shaped with.
  const std::u16string family = platform::Utf8ToUtf16(face_->resolved_family());
  auto packed = collection.PackFont(family, source_font_.bold(), source_font_.italic(), used_alphabet_);
  if (packed.empty()) packed = face_->FileData();
  font_data = std::move(packed);
  return font_data;
}

}  // namespace kx::pdf
