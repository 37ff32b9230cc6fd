/*
 * Decodes 'loca' into entries_, using 2- or 4-byte entries by index_to_loc_format_. Leftover bytes
 * are kept in tail_, and Save writes back both the entries and the tail. GetGlyph turns two
 * neighbouring entries into a glyph's offset and length within 'glyf', taking the format from the
 * head table rather than the stored one.
 */
#include "pdf/truetype/loca_table.h"

#include "pdf/truetype/head_table.h"
#include "pdf/truetype/truetype_error.h"

namespace kx::pdf::truetype {

void IndexToLocationClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  entries_.clear();
  size_t width;
  if (index_to_loc_format_ == 0) {
    width = 2;
  } else if (index_to_loc_format_ == 1) {
    width = 4;
  } else {
    throw TrueTypeError("Unsupported Index to Location format");
  }
  // A trailing partial entry is not decoded but copied into tail_. For example, a 7-byte short
  // table gives 3 entries and a 1-byte tail.
  size_t count = r.size() / width;
  entries_.reserve(count);
  const uint8_t* p = r.bytes().data();
  for (size_t i = 0; i < count; ++i) {
    entries_.push_back(width == 2 ? LoadU16(p + 2 * i) : LoadU32(p + 4 * i));
  }
  tail_.assign(r.bytes().begin() + static_cast<std::ptrdiff_t>(count * width), r.bytes().end());
}

uint32_t IndexToLocationClass::Save(const FontBytes&, std::vector<uint8_t>& out, uint32_t offset) {
  size_t at = offset;
  for (uint32_t value : entries_) {
    if (index_to_loc_format_ == 0) {
      StoreU16(out, at, static_cast<uint16_t>(value));
      at += 2;
    } else {
      StoreU32(out, at, value);
      at += 4;
    }
  }
  StoreBytes(out, at, tail_);
  // The end follows the stored entry length rounded by RoundUp4, not the count of bytes written
  // above.
  uint32_t end = offset + RoundUp4(entry().length);
  if (out.size() < end) out.resize(end, 0);
  mutable_entry().offset = offset;
  return end;
}

uint16_t IndexToLocationClass::GetGlyph(uint32_t glyph_index, const FontHeaderClass& head,
                                        uint32_t* offset) const {
  *offset = 0;
  int16_t format = head.font_header().index_to_loc_format;
  // The last entry has no successor, so the highest usable glyph_index is entries_.size() - 2. Any
  // other index, or an unknown format, yields offset 0 and length 0.
  if ((format != 0 && format != 1) || glyph_index >= entries_.size() ||
      entries_.size() - glyph_index < 2) {
    return 0;
  }
  uint32_t first = entries_[glyph_index];
  uint32_t next = entries_[glyph_index + 1];
  if (next < first) {
    throw TrueTypeError("Table 'loca' is damaged: the entries of glyph " + std::to_string(glyph_index) +
                        " decrease");
  }
  if (format == 0) {
    *offset = 2 * first;
    return static_cast<uint16_t>(2 * (next - first));
  }
  *offset = first;
  return static_cast<uint16_t>(next - first);
}

}  // namespace kx::pdf::truetype
