/*
 * Keeps one PdfFont per distinct report font or fallback face for the whole document, plus a list
 * of the fonts offered to pages. Lookups search linearly and append a new font named "/F" and its
 * index in fonts_. page_fonts_ holds pointers to fonts owned by fonts_, so the page list must be
 * emptied no later than fonts_.
 */
#include "pdf/fonts/font_registry.h"

#include <cmath>

namespace kx::pdf {
namespace {

bool Matches(const PdfFont& entry, const report::ReportFont& font) {
  const auto& source = entry.source_font();
  if (source.name != font.name) return false;
  // A simulated face matches its name in any style, since it is drawn upright and regular anyway.
  return source.style == font.style || IsStyleSimulatedFont(font);
}

}  // namespace

PdfFont& FontRegistry::FindDocumentFont(const report::ReportFont& font) {
  for (const auto& entry : fonts_) {
    if (Matches(*entry, font)) return *entry;
  }
  auto created = std::make_unique<PdfFont>(font);
  // Named before the push, so the name is its index: the third font becomes "/F2".
  created->name = "/F" + std::to_string(fonts_.size());
  fonts_.push_back(std::move(created));
  return *fonts_.back();
}

int FontRegistry::FindPageFont(const report::ReportFont& font) {
  for (std::size_t i = 0; i < page_fonts_.size(); ++i) {
    if (Matches(*page_fonts_[i], font)) return static_cast<int>(i);
  }
  page_fonts_.push_back(&FindDocumentFont(font));
  return static_cast<int>(page_fonts_.size() - 1);
}

PdfFont& FontRegistry::FallbackFont(const platform::FontFace& face) {
  for (const auto& entry : fonts_) {
    // Fallback fonts match by the identity of the face object, not by name.
    if (entry->is_fallback() && &entry->face() == &face) return *entry;
  }
  auto created = std::make_unique<PdfFont>(face.shared_from_this());
  created->name = "/F" + std::to_string(fonts_.size());
  fonts_.push_back(std::move(created));
  return *fonts_.back();
}

void FontRegistry::OfferToPages(PdfFont& font) {
  for (PdfFont* offered : page_fonts_) {
    if (offered == &font) return;
  }
  page_fonts_.push_back(&font);
}

}  // namespace kx::pdf
