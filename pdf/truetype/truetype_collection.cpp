/*
 * Owns one copy of the font data and one TrueTypeFont per face found in it, each viewing that copy
 * from its own directory offset. Initialize tells a single font from a collection by the first
 * four bytes. PackFont and PackFace then prepare a font's tables, add the requested glyphs to its
 * keep list and pack it. A font's tables are read only when a pack call prepares that font.
 */
#include "pdf/truetype/truetype_collection.h"

#include <array>
#include <utility>

namespace kx::pdf::truetype {

namespace {

// The sfnt version word of a single TrueType font; any other first word must be the collection
// tag.
constexpr uint32_t kTrueTypeVersion = 0x00010000;
constexpr uint32_t kCollectionTag = MakeTag("ttcf");

// Platform face names of East Asian fonts and the English full names their
// fonts carry.
const std::array<std::pair<std::u16string_view, std::u16string_view>, 5> kFaceNames = {{
    {u"ＭＳ ゴシック", u"MS Gothic"},
    {u"ＭＳ Ｐゴシック", u"MS PGothic"},
    {u"ＭＳ 明朝", u"MS Mincho"},
    {u"ＭＳ Ｐ明朝", u"MS PMincho"},
    {u"メイリオ", u"Meiryo"},
}};

}  // namespace

// Empty callbacks are replaced by the defaults, so later calls always have a function to invoke.
TrueTypeCollection::TrueTypeCollection(WarningCallback warning, CodePageRoundTrip round_trip)
    : warning_(warning ? std::move(warning) : PrintWarning),
      round_trip_(round_trip ? std::move(round_trip) : Windows1252RoundTrip) {}

void TrueTypeCollection::Initialize(const uint8_t* data, size_t size) {
  Initialize(std::vector<uint8_t>(data, data + size));
}

void TrueTypeCollection::Initialize(std::vector<uint8_t> data) {
  // Previous fonts are dropped before any check, so a failed call leaves no fonts behind.
  fonts_collection_.clear();
  if (data.size() > kMaxDataSize) throw TrueTypeError("Font data larger than 256 MiB");
  // From here on, data_ must not be reallocated, because every font keeps a span into it.
  data_ = std::move(data);
  FontBytes bytes(data_);
  if (!bytes.Contains(0, 4)) throw TrueTypeError("TrueType font format error");
  uint32_t signature = bytes.U32(0);
  if (signature == kTrueTypeVersion) {
    // A single font's directory starts at offset 0.
    fonts_collection_.push_back(
        std::make_unique<TrueTypeFont>(data_, ChecksumFaultAction::kWarn, 0, warning_));
    return;
  }
  if (signature != kCollectionTag) throw TrueTypeError("TrueType font format error");
  bytes.Require(4, 8, "The font collection header");
  uint32_t version = bytes.U32(4);
  // Both accepted versions keep the font offset list at byte 12.
  if (version != 0x00010000 && version != 0x00020000) throw TrueTypeError("Unknown font collection version");
  uint32_t count = bytes.U32(8);
  if (count > kMaxFonts) throw TrueTypeError("Font collection of " + std::to_string(count) + " fonts is too large");
  // Each font has a 4-byte directory offset from byte 12 on; three fonts need bytes 12 to 23.
  bytes.Require(12, uint64_t{count} * 4, "The font collection's offset list");
  for (uint32_t i = 0; i < count; ++i) {
    fonts_collection_.push_back(
        std::make_unique<TrueTypeFont>(data_, ChecksumFaultAction::kWarn, bytes.U32(12 + 4 * i), warning_));
  }
}

std::vector<uint32_t> TrueTypeCollection::SkipList() {
  return {MakeTag("EBLC"), MakeTag("EBDT"), MakeTag("hdmx"), MakeTag("VDMX"), MakeTag("DSIG")};
}

std::u16string TrueTypeCollection::FullFontName(std::u16string_view face_name, bool bold, bool italic) {
  std::u16string name(face_name);
  for (const auto& [platform_name, english_name] : kFaceNames) {
    // Only an exact match of the whole face name is translated; any other name is searched for as
    // given.
    if (name == platform_name) {
      name = english_name;
      break;
    }
  }
  // Bold always precedes Italic: MS Mincho, bold and italic, gives "MS Mincho Bold Italic".
  if (bold) name += u" Bold";
  if (italic) name += u" Italic";
  return name;
}

std::vector<uint8_t> TrueTypeCollection::PackFont(std::u16string_view face_name, bool bold, bool italic,
                                                  const std::vector<uint16_t>& used_glyphs) {
  const std::vector<uint32_t> skip_list = SkipList();
  const std::u16string wanted = FullFontName(face_name, bold, italic);
  TrueTypeFont* chosen = nullptr;
  for (const auto& font : fonts_collection_) {
    // Each font up to the match is prepared, because its name table exists only after PrepareFont.
    // A font that fails to prepare ends the search with its error.
    font->PrepareFont(skip_list);
    // chosen is set before the name comparison, so when nothing matches it is the last font.
    chosen = font.get();
    if (font->name_table()->GetNameString(4, round_trip_) == wanted) break;
  }
  // This happens only when Initialize found no fonts.
  if (chosen == nullptr) return {};
  for (uint16_t glyph : used_glyphs) chosen->AddCharacterToKeepList(glyph);
  return chosen->PackFont();
}

}  // namespace kx::pdf::truetype

namespace kx::pdf::truetype {

std::vector<uint8_t> TrueTypeCollection::PackFace(size_t face_index, const std::vector<uint16_t>& used_glyphs) {
  if (face_index >= fonts_collection_.size()) {
    throw TrueTypeError("The font data holds no face " + std::to_string(face_index));
  }
  TrueTypeFont& font = *fonts_collection_[face_index];
  font.PrepareFont(SkipList());
  for (uint16_t glyph : used_glyphs) font.AddCharacterToKeepList(glyph);
  return font.PackFont();
}

}  // namespace kx::pdf::truetype
