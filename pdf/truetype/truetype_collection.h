#pragma once
// The fonts found in a font buffer (one font or a "ttcf" collection), and
// packing the one that matches a document font into a standalone subset.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/truetype/code_page_round_trip.h"
#include "pdf/truetype/truetype_error.h"
#include "pdf/truetype/truetype_font.h"

namespace kx::pdf::truetype {

class TrueTypeCollection {
 public:
  // Font data larger than this is refused (the largest real collections are
  // tens of megabytes): the packed font's 32-bit offsets must not overflow
  // even when a hostile font makes its tables and outlines overlap.
  static constexpr size_t kMaxDataSize = size_t{1} << 28;
  // More fonts than any real collection holds; each one examined costs a
  // directory read and a checksum pass.
  static constexpr uint32_t kMaxFonts = 256;

  explicit TrueTypeCollection(WarningCallback warning = PrintWarning,
                              CodePageRoundTrip round_trip = Windows1252RoundTrip);
  TrueTypeCollection(const TrueTypeCollection&) = delete;
  TrueTypeCollection& operator=(const TrueTypeCollection&) = delete;

  // Takes the font data and finds the fonts in it. Fails with "Unknown font
  // collection version" or "TrueType font format error".
  void Initialize(std::vector<uint8_t> data);
  void Initialize(const uint8_t* data, size_t size);

  // Chooses the font whose full name (name ID 4) is the face name with
  // " Bold" and " Italic" appended as asked (the last font when none
  // matches), and returns it as a standalone font keeping `used_glyphs`
  // (glyph indices as shaped; duplicates allowed). Empty when the data holds
  // no font. Destroys the chosen font's state: call once per Initialize.
  std::vector<uint8_t> PackFont(std::u16string_view face_name, bool bold, bool italic,
                                const std::vector<uint16_t>& used_glyphs);

  // Packs the font at `face_index` in the data (0 for a single font), the one
  // the glyphs were shaped with; only that font is read. Fails with "The font
  // data holds no face N" when there is no such font.
  std::vector<uint8_t> PackFace(size_t face_index, const std::vector<uint16_t>& used_glyphs);

  // The face name turned into the full name searched for.
  static std::u16string FullFontName(std::u16string_view face_name, bool bold, bool italic);

  // The tags of tables never written into a packed font.
  static std::vector<uint32_t> SkipList();

  const std::vector<std::unique_ptr<TrueTypeFont>>& fonts_collection() const { return fonts_collection_; }
  std::span<const uint8_t> data() const { return data_; }

 private:
  WarningCallback warning_;
  CodePageRoundTrip round_trip_;
  std::vector<uint8_t> data_;
  std::vector<std::unique_ptr<TrueTypeFont>> fonts_collection_;
};

}  // namespace kx::pdf::truetype
