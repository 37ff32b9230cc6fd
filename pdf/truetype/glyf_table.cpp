/*
 * Keeps 'glyf' as a view into the font data until SetSubset swaps in new outlines, which Save then
 * writes instead. CheckGlyph walks a composite glyph's component records and returns their glyph
 * indices. GlyphBytes checks every glyph range against the table first.
 */
#include "pdf/truetype/glyf_table.h"

#include "pdf/truetype/truetype_error.h"

namespace kx::pdf::truetype {

namespace {

// These flag bits of a component record decide how many argument and transform bytes follow the
// record's four bytes of flags and glyph index.
constexpr uint16_t kArg1And2AreWords = 0x0001;
constexpr uint16_t kWeHaveAScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kWeHaveAnXAndYScale = 0x0040;
constexpr uint16_t kWeHaveATwoByTwo = 0x0080;

}  // namespace

void GlyphTableClass::Load(FontBytes& font) {
  glyph_table_ = font.Slice(entry().offset, entry().length, "Table 'glyf'");
  subset_.clear();
  has_subset_ = false;
}

std::span<const uint8_t> GlyphTableClass::GlyphBytes(uint32_t offset, uint32_t length) const {
  if (offset > glyph_table_.size() || length > glyph_table_.size() - offset) {
    throw TrueTypeError("Glyph data at offset " + std::to_string(offset) + " lies outside the 'glyf' table");
  }
  return glyph_table_.subspan(offset, length);
}

std::vector<uint16_t> GlyphTableClass::CheckGlyph(uint32_t offset, uint32_t length) const {
  TableReader glyph(GlyphBytes(offset, length), "glyf");
  std::vector<uint16_t> components;
  // Only a negative numberOfContours marks a composite glyph; a simple glyph returns no
  // components.
  if (glyph.I16(0, "a glyph's numberOfContours") >= 0) return components;
  // Every record takes at least four bytes, so the walk ends within the glyph.
  uint64_t at = 10;
  uint16_t flags;
  do {
    flags = glyph.U16(at, "a component record");
    components.push_back(glyph.U16(at + 2, "a component record"));
    at += 4;
    // The two arguments take 4 bytes as words or 2 as bytes. For example, flags 0x0001|0x0008
    // advance the walk by 4+4+2 = 10 bytes.
    at += (flags & kArg1And2AreWords) ? 4 : 2;
    if (flags & kWeHaveAScale) {
      at += 2;
    } else if (flags & kWeHaveAnXAndYScale) {
      at += 4;
    } else if (flags & kWeHaveATwoByTwo) {
      at += 8;
    }
  } while (flags & kMoreComponents);
  return components;
}

void GlyphTableClass::SetSubset(std::vector<uint8_t> outlines) {
  subset_ = std::move(outlines);
  has_subset_ = true;
  // The entry's length and checksum now describe the subset rather than the source table.
  mutable_entry().length = static_cast<uint32_t>(subset_.size());
  mutable_entry().check_sum = TableChecksum(subset_);
}

uint32_t GlyphTableClass::Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) {
  if (!has_subset_) return TrueTypeTable::Save(font, out, offset);
  StoreBytes(out, offset, subset_);
  // The end is rounded by RoundUp4, and the resize below fills the gap with zeros. The entry's
  // length stays the unrounded size.
  uint32_t end = offset + RoundUp4(static_cast<uint32_t>(subset_.size()));
  if (out.size() < end) out.resize(end, 0);
  mutable_entry().offset = offset;
  return end;
}

}  // namespace kx::pdf::truetype
