// Packing one font: subsetting the outlines, then writing the kept tables
// one after another behind a new directory.
//
// The packed font is built in a fresh buffer rather than in the source: an
// OS/2 table of version 0 or 1 grows to 96 bytes when written, and building
// apart means no table's bytes can be overwritten before they are moved.

#include <algorithm>
#include <utility>

#include "pdf/truetype/truetype_error.h"
#include "pdf/truetype/truetype_font.h"

namespace kx::pdf::truetype {

namespace {

constexpr uint32_t kWholeFontChecksum = 0xB1B0AFBA;
constexpr uint32_t kTrueTypeVersion = 0x00010000;
// Nesting deeper than any real font uses (fonts declare at most a few levels
// in maxp's maxComponentDepth).
constexpr int kMaxComponentDepth = 16;

}  // namespace

void TrueTypeFont::SubsetGlyphs() {
  const int16_t format = font_header_->font_header().index_to_loc_format;
  const uint32_t num_glyphs = profile_->num_glyphs();

  std::vector<uint16_t> used = list_of_used_glyphs_;
  list_of_used_glyphs_.clear();
  std::sort(used.begin(), used.end());
  used.push_back(0);

  // Glyph indices at or above numGlyphs (possible when the platform shaped
  // with another font of a collection) are not kept and never index 'loca';
  // neither are glyphs (components too) without both of their entries.
  // Components are followed through nested composites (Arabic initial forms
  // are composites of composites); the keep flags end cycles and the depth
  // bound ends the chains of a hostile font.
  const size_t entry_count = index_to_location_->entries().size();
  std::vector<bool> in_keep(num_glyphs, false);
  std::vector<uint16_t> keep;
  std::vector<std::pair<uint16_t, int>> pending;
  for (uint16_t used_glyph : used) {
    pending.emplace_back(used_glyph, 0);
    while (!pending.empty()) {
      const auto [glyph, depth] = pending.back();
      pending.pop_back();
      if (glyph >= num_glyphs || size_t{glyph} + 1 >= entry_count || in_keep[glyph]) continue;
      uint32_t offset = 0;
      uint16_t length = index_to_location_->GetGlyph(glyph, *font_header_, &offset);
      in_keep[glyph] = true;
      keep.push_back(glyph);
      if (length == 0 || depth >= kMaxComponentDepth) continue;
      for (uint16_t component : glyph_table_->CheckGlyph(offset, length)) pending.emplace_back(component, depth + 1);
    }
  }
  std::sort(keep.begin(), keep.end());

  if (format != 0 && format != 1) throw TrueTypeError("Unknown IndexToLoc value");

  // Kept outlines lie inside 'glyf'; only overlapping ones can add up to
  // more, which a sound font never does.
  uint64_t total = 0;
  for (uint16_t glyph : keep) {
    uint32_t offset = 0;
    total += index_to_location_->GetGlyph(glyph, *font_header_, &offset);
  }
  if (total > 2 * uint64_t{glyph_table_->entry().length} + 65536) {
    throw TrueTypeError("Table 'glyf' is damaged: its glyph outlines overlap");
  }

  std::vector<uint32_t>& entries = index_to_location_->mutable_entries();
  auto location = [&](uint64_t p) -> uint32_t {
    if (format == 0) {
      if (p / 2 > 0xFFFF) throw TrueTypeError("The subset outlines do not fit a short 'loca' table");
      return static_cast<uint32_t>(p / 2);
    }
    return static_cast<uint32_t>(p);
  };
  std::vector<uint8_t> work;
  work.reserve(total);
  size_t next_entry = 0;
  for (uint16_t glyph : keep) {
    uint32_t offset = 0;
    uint16_t length = index_to_location_->GetGlyph(glyph, *font_header_, &offset);
    auto bytes = glyph_table_->GlyphBytes(offset, length);
    uint32_t p = location(work.size());
    // A kept glyph has a length, so entries [glyph] and [glyph + 1] exist.
    for (; next_entry <= glyph; ++next_entry) entries[next_entry] = p;
    work.insert(work.end(), bytes.begin(), bytes.end());
  }
  uint32_t p = location(work.size());
  for (; next_entry < entries.size(); ++next_entry) entries[next_entry] = p;
  glyph_table_->SetSubset(std::move(work));
}

std::vector<uint8_t> TrueTypeFont::PackFont() {
  if (font_header_ == nullptr) throw TrueTypeError("The font must be prepared before it is packed");
  // Packing moves the table entries to their new places: a second pack needs
  // a fresh PrepareFont.
  if (packed_) throw TrueTypeError("The font has already been packed");
  packed_ = true;

  std::vector<TrueTypeTable*> by_offset;
  for (auto& [tag, table] : list_of_tables_) by_offset.push_back(table.get());
  std::stable_sort(by_offset.begin(), by_offset.end(), [](const TrueTypeTable* a, const TrueTypeTable* b) {
    return a->entry().offset < b->entry().offset;
  });
  for (size_t i = 1; i < by_offset.size(); ++i) {
    if (by_offset[i]->entry().offset == by_offset[i - 1]->entry().offset) {
      throw TrueTypeError("Tables '" + by_offset[i - 1]->TagString() + "' and '" + by_offset[i]->TagString() +
                          "' start at the same offset");
    }
  }

  SubsetGlyphs();

  std::vector<uint8_t> out;
  uint32_t n = 12 + 16 * static_cast<uint32_t>(list_of_tables_.size());
  out.resize(n, 0);
  for (TrueTypeTable* table : by_offset) {
    n = table->Save(file_bytes_, out, n);
    if (n % 4 != 0) throw TrueTypeError("Align error");
  }
  out.resize(n, 0);

  // Every table gets the checksum of the bytes written (post, OS/2, prep and
  // the outlines change; a source checksum may have been wrong). head sums
  // with its adjustment still zero, as the format defines.
  for (const auto& [tag, table] : list_of_tables_) {
    TableEntry& entry = table->mutable_entry();
    entry.check_sum = TableChecksum(std::span<const uint8_t>(out).subspan(entry.offset, entry.length));
  }

  // The packed font is TrueType whatever a collection's entry claimed (a
  // sound one says 00 01 00 00 too), so that it reads as a single font.
  StoreU32(out, 0, kTrueTypeVersion);
  StoreU16(out, 4, static_cast<uint16_t>(list_of_tables_.size()));
  StoreU16(out, 6, dir_.search_range);
  StoreU16(out, 8, dir_.entry_selector);
  StoreU16(out, 10, dir_.range_shift);
  size_t position = 12;
  for (const auto& [tag, table] : list_of_tables_) position = table->StoreDescriptor(out, position);

  uint32_t adjustment = kWholeFontChecksum - TableChecksum(out);
  font_header_->SaveFontHeader(out, adjustment);
  return out;
}

}  // namespace kx::pdf::truetype
