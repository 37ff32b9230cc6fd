#include "pdf/truetype/cmap_table.h"

#include <algorithm>

#include "pdf/truetype/truetype_error.h"

namespace kx::pdf::truetype {

void CmapTableClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  // Records may all point at large overlapping subtables; reading is bounded
  // by a budget proportional to the table's size.
  read_budget_ = 4 * uint64_t{r.size()} + 65536;
  uint16_t count = r.U16(2, "the number of encoding records");
  r.Require(4, uint64_t{count} * 8, "the encoding records");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 4 + 8 * i;
    if (r.U16(record) != 3 || r.U16(record + 2) != 1) continue;
    uint32_t at = r.U32(record + 4);
    switch (r.U16(at, "a subtable's format")) {
      case 0:
        throw TrueTypeError("TO DO: ByteEncoding cmap format not implemented");
      case 2:
        throw TrueTypeError("TO DO: HighByteMapping cmap format not implemented");
      case 6:
        throw TrueTypeError("TO DO: TrimmedTable cmap format not implemented");
      case 4:
        LoadFormat4(r, at);
        break;
      default:
        break;
    }
  }
}

void CmapTableClass::LoadFormat4(const TableReader& r, uint32_t at) {
  r.Require(at, 14, "the format 4 header");
  // Some fonts state a subtable length past the table's end; the table's end
  // bounds what is read. Large fonts store a 16-bit length that has wrapped:
  // when the segments do not fit the stated length, the subtable runs to the
  // table's end, and when they do not fit that either the subtable is skipped
  // (nothing in the export looks characters up through it).
  const uint64_t to_table_end = r.size() - at;
  uint64_t length = std::min<uint64_t>(r.U16(at + 2), to_table_end);
  uint16_t seg_count = r.U16(at + 6) / 2;
  uint64_t arrays = 16 + 8 * uint64_t{seg_count};
  if (arrays > length) length = to_table_end;
  if (arrays > length) return;
  auto read_array = [&](uint64_t start, auto& target) {
    target.resize(seg_count);
    for (uint32_t i = 0; i < seg_count; ++i) {
      target[i] = static_cast<typename std::remove_reference_t<decltype(target)>::value_type>(
          r.U16(at + start + 2 * i));
    }
  };
  if (length / 2 > read_budget_) r.Fail("too many format 4 subtables to read");
  read_budget_ -= length / 2;
  segment_count_ = seg_count;
  read_array(14, end_count_);
  read_array(16 + 2 * uint64_t{seg_count}, start_count_);
  read_array(16 + 4 * uint64_t{seg_count}, id_delta_);
  read_array(16 + 6 * uint64_t{seg_count}, id_range_offset_);
  uint64_t glyphs = (length - arrays) / 2;
  glyph_index_array_.resize(glyphs);
  for (uint64_t i = 0; i < glyphs; ++i) glyph_index_array_[i] = r.U16(at + arrays + 2 * i);
  has_format4_ = true;
}

}  // namespace kx::pdf::truetype
