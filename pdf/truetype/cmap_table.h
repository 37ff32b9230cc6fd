/*
 * Declares the holder of one 'cmap' format 4 subtable. Load walks the encoding records, and
 * LoadFormat4 copies the subtable's four segment arrays and its glyph index array into the vectors
 * below, which the getters return unchanged. When several records qualify, each later subtable
 * that fits overwrites the arrays of the one before.
 */
#pragma once
// 'cmap': only a Windows Unicode (platform 3, encoding 1) format 4 subtable
// is read; nothing in the export looks characters up through it.

#include <cstdint>
#include <vector>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

class CmapTableClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;

  void Load(FontBytes& font) override;

  bool has_format4() const { return has_format4_; }
  uint16_t segment_count() const { return segment_count_; }
  const std::vector<uint16_t>& end_count() const { return end_count_; }
  const std::vector<uint16_t>& start_count() const { return start_count_; }
  const std::vector<int16_t>& id_delta() const { return id_delta_; }
  const std::vector<uint16_t>& id_range_offset() const { return id_range_offset_; }
  const std::vector<uint16_t>& glyph_index_array() const { return glyph_index_array_; }

 private:
  void LoadFormat4(const TableReader& r, uint32_t at);

  // Two-byte units still allowed for format 4 subtables. Load sets it from the table size, and
  // each LoadFormat4 takes half its length from it.
  uint64_t read_budget_ = 0;
  bool has_format4_ = false;
  uint16_t segment_count_ = 0;
  std::vector<uint16_t> end_count_;
  std::vector<uint16_t> start_count_;
  std::vector<int16_t> id_delta_;
  std::vector<uint16_t> id_range_offset_;
  std::vector<uint16_t> glyph_index_array_;
};

}  // namespace kx::pdf::truetype
