#pragma once
// The document fonts of one export and the fonts offered to its pages.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/style_simulated.h"
#include "pdf/object_sink.h"
#include "pdf/pdf_export_settings.h"
#include "report/report_font.h"

namespace kx::pdf {

class FontRegistry {
 public:
  void Clear() {
    page_fonts_.clear();
    fonts_.clear();
    missing_warned_.clear();
  }
  const std::vector<std::unique_ptr<PdfFont>>& fonts() const { return fonts_; }
  const std::vector<PdfFont*>& page_fonts() const { return page_fonts_; }

  // The document font for a report font, created (as "/F" and its index) when the
  // document has none yet. Fonts match by exact face name and by style, except that
  // the style of a simulated face is ignored; size and colour never count.
  PdfFont& FindDocumentFont(const report::ReportFont& font);
  // Index of the font among the fonts offered to pages, offering it when new.
  int FindPageFont(const report::ReportFont& font);
  // The document font for a fallback face, created after the fonts there are when new.
  PdfFont& FallbackFont(const platform::FontFace& face);
  // Offers a document font to pages (when not yet offered).
  void OfferToPages(PdfFont& font);
  // True the first time a character is reported as drawn by no installed font.
  bool FirstMissing(char32_t c) { return missing_warned_.insert(c).second; }

  // Writes every object of one document font at the end of the document: font file
  // (when the settings embed fonts, and always for a fallback face), descriptor,
  // ToUnicode map, CID system info, descendant font and the Type0 font under the
  // number the first page that used it reserved.
  // The font reader's warnings go to `warn`.
  void WriteFontObjects(ObjectSink& sink, const PdfExportSettings& settings, const PdfFont::WarningCallback& warn,
                        PdfFont& font);

 private:
  std::vector<std::unique_ptr<PdfFont>> fonts_;
  std::vector<PdfFont*> page_fonts_;
  std::set<char32_t> missing_warned_;
};

}  // namespace kx::pdf
