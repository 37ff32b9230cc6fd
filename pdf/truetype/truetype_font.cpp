/*
 * Reads one face of an sfnt file. PrepareFont parses the table directory at the face's offset,
 * builds one table object per kept tag, loads the tables the subsetter uses and checks each
 * table's checksum. The typed pointers such as font_header_ point into list_of_tables_ and are
 * reset together with it, so they do not dangle after a failed or repeated prepare. Warnings go
 * through Warn, which shows at most kMaxWarnings per prepare and reports the count of the rest at
 * the end.
 */
#include "pdf/truetype/truetype_font.h"

#include <algorithm>
#include <iostream>

#include "pdf/truetype/truetype_error.h"

namespace kx::pdf::truetype {

namespace {

// A directory record is four 32-bit words.
constexpr uint32_t kDirectoryRecordSize = 16;
// The offset table holds the sfnt version followed by four 16-bit fields.
constexpr uint32_t kOffsetTableSize = 12;

// Find's static_cast relies on this mapping: the object stored for a tag is always the class
// listed here for it.
std::unique_ptr<TrueTypeTable> MakeTable(const TableEntry& entry) {
  switch (entry.tag) {
    case MakeTag("head"): return std::make_unique<FontHeaderClass>(entry);
    case MakeTag("maxp"): return std::make_unique<MaximumProfileClass>(entry);
    case MakeTag("hhea"): return std::make_unique<HorizontalHeaderClass>(entry);
    case MakeTag("post"): return std::make_unique<PostScriptClass>(entry);
    case MakeTag("OS/2"): return std::make_unique<OS2WindowsMetricsClass>(entry);
    case MakeTag("loca"): return std::make_unique<IndexToLocationClass>(entry);
    case MakeTag("cmap"): return std::make_unique<CmapTableClass>(entry);
    case MakeTag("name"): return std::make_unique<NameTableClass>(entry);
    case MakeTag("glyf"): return std::make_unique<GlyphTableClass>(entry);
    case MakeTag("kern"): return std::make_unique<KerningTableClass>(entry);
    case MakeTag("GSUB"): return std::make_unique<GlyphSubstitutionClass>(entry);
    case MakeTag("prep"): return std::make_unique<PreProgramClass>(entry);
    case MakeTag("hmtx"): return std::make_unique<HorizontalMetrixClass>(entry);
    default: return std::make_unique<TrueTypeTable>(entry);
  }
}

}  // namespace

void PrintWarning(const std::string& caption, const std::string& message) {
  std::cerr << caption << ": " << message << '\n';
}

TrueTypeFont::TrueTypeFont(std::span<uint8_t> buffer, ChecksumFaultAction checksum_action, uint32_t selector,
                           WarningCallback warning)
    : file_bytes_(buffer),
      checksum_action_(checksum_action),
      selector_offset_(selector),
      warning_(warning ? std::move(warning) : PrintWarning) {}

void TrueTypeFont::PrepareFont(const std::vector<uint32_t>& skip_list) {
  // Resetting first means a repeated prepare starts with an empty map and with packed_ cleared.
  ResetTables();
  // The warning limit applies to each prepare on its own.
  warnings_shown_ = 0;
  warnings_suppressed_ = 0;
  try {
    ReadDirectory(skip_list);
    LoadTables();
    VerifyChecksums();
  } catch (...) {
    // No pointer may outlive the tables a failed read leaves behind.
    ResetTables();
    ReportSuppressedWarnings();
    throw;
  }
  ReportSuppressedWarnings();
}

void TrueTypeFont::ResetTables() {
  packed_ = false;
  font_header_ = nullptr;
  profile_ = nullptr;
  horizontal_header_ = nullptr;
  postscript_ = nullptr;
  windows_metrix_ = nullptr;
  index_to_location_ = nullptr;
  cmap_table_ = nullptr;
  name_table_ = nullptr;
  glyph_table_ = nullptr;
  kerning_table_ = nullptr;
  gsub_table_ = nullptr;
  preprogram_table_ = nullptr;
  horizontal_metrix_table_ = nullptr;
  list_of_tables_.clear();
}

void TrueTypeFont::Warn(const std::string& caption, const std::string& message) {
  // Once kMaxWarnings have been shown, further warnings are only counted until
  // ReportSuppressedWarnings runs.
  if (warnings_shown_ < kMaxWarnings) {
    ++warnings_shown_;
    warning_(caption, message);
  } else {
    ++warnings_suppressed_;
  }
}

void TrueTypeFont::ReportSuppressedWarnings() {
  if (warnings_suppressed_ == 0) return;
  // The counter is cleared before the callback so the report is not given twice. A count of 1
  // reads "1 more warning ..." and 3 reads "3 more warnings ...".
  const int count = warnings_suppressed_;
  warnings_suppressed_ = 0;
  warning_("Font format error", std::to_string(count) + " more warning" + (count == 1 ? "" : "s") +
                                    " about this font not shown");
}

void TrueTypeFont::AddCharacterToKeepList(uint16_t glyph_index) {
  // The linear search keeps the list free of duplicates, in first-seen order; its cost grows with
  // the square of the number of distinct glyphs.
  if (std::find(list_of_used_glyphs_.begin(), list_of_used_glyphs_.end(), glyph_index) ==
      list_of_used_glyphs_.end()) {
    list_of_used_glyphs_.push_back(glyph_index);
  }
}

void TrueTypeFont::ReadDirectory(const std::vector<uint32_t>& skip_list) {
  list_of_tables_.clear();
  const FontBytes& font = file_bytes_;
  // The selector is this face's directory offset within the whole data, 0 for a single font.
  uint64_t at = selector_offset_;
  font.Require(at, kOffsetTableSize, "The font's offset table");
  dir_.sfntversion = font.U32(at);
  dir_.num_tables = font.U16(at + 4);
  dir_.search_range = font.U16(at + 6);
  dir_.entry_selector = font.U16(at + 8);
  dir_.range_shift = font.U16(at + 10);
  at += kOffsetTableSize;
  // The whole directory is bounds-checked before the loop, so the reads below stay inside the
  // data.
  font.Require(at, uint64_t{dir_.num_tables} * kDirectoryRecordSize, "The font's table directory");

  // One font's tables do not overlap, so together they never exceed the
  // data; a directory that claims more would only make work.
  uint64_t total_length = 0;
  // The data size is doubled and 1024 added, so 1000 bytes of data allow 3024 bytes of table
  // lengths in total.
  const uint64_t length_limit = 2 * uint64_t{font.size()} + 1024;
  for (uint32_t i = 0; i < dir_.num_tables; ++i, at += kDirectoryRecordSize) {
    // The record's four words, in directory order.
    TableEntry entry{font.U32(at), font.U32(at + 4), font.U32(at + 8), font.U32(at + 12)};
    // Skipped tags are neither bounds-checked nor counted toward the length limit.
    if (std::find(skip_list.begin(), skip_list.end(), entry.tag) != skip_list.end()) continue;
    std::string tag = TagToString(entry.tag);
    // The first record for a tag is kept, and later ones only warn.
    if (list_of_tables_.count(entry.tag) != 0) {
      Warn("Font format error", "Duplicate table '" + tag + "' in the font directory");
      continue;
    }
    // Each table is bounds-checked before its length is added to the total.
    font.Require(entry.offset, entry.length, "Table '" + tag + "'");
    total_length += entry.length;
    if (total_length > length_limit) {
      throw TrueTypeError("The font's tables overlap: together they are larger than the font data");
    }
    list_of_tables_.emplace(entry.tag, MakeTable(entry));
  }
  // num_tables now counts only the tables kept, with skipped and duplicate entries left out.
  dir_.num_tables = static_cast<uint16_t>(list_of_tables_.size());
}

template <typename Table>
Table* TrueTypeFont::Find(const char (&tag)[5]) {
  auto it = list_of_tables_.find(MakeTag(tag));
  // Returns null when the tag is absent, and callers decide whether that is an error.
  return it == list_of_tables_.end() ? nullptr : static_cast<Table*>(it->second.get());
}

template <typename Table>
Table* TrueTypeFont::LoadRequired(const char (&tag)[5], const char* missing_message) {
  Table* table = Find<Table>(tag);
  if (table == nullptr) throw TrueTypeError(missing_message);
  // The table loads itself from the whole font data, using its directory entry.
  table->Load(file_bytes_);
  return table;
}

void TrueTypeFont::LoadTables() {
  font_header_ = LoadRequired<FontHeaderClass>("head", "FontHeader not found.");
  profile_ = LoadRequired<MaximumProfileClass>("maxp", "MaximuProfile not found.");
  horizontal_header_ = LoadRequired<HorizontalHeaderClass>("hhea", "HorizontalHeader not found.");
  // 'post' is optional and is loaded only when present.
  postscript_ = Find<PostScriptClass>("post");
  if (postscript_ != nullptr) postscript_->Load(file_bytes_);
  windows_metrix_ = LoadRequired<OS2WindowsMetricsClass>("OS/2", "OS2WindowsMetrics table not found.");
  index_to_location_ = Find<IndexToLocationClass>("loca");
  if (index_to_location_ == nullptr) throw TrueTypeError("IndexToLocation not found.");
  // 'loca' needs head's indexToLocFormat set before its Load, so 'head' must load first.
  index_to_location_->set_index_to_loc_format(font_header_->font_header().index_to_loc_format);
  index_to_location_->Load(file_bytes_);
  cmap_table_ = LoadRequired<CmapTableClass>("cmap", "CMAP not found.");
  name_table_ = LoadRequired<NameTableClass>("name", "Name not found.");
  glyph_table_ = LoadRequired<GlyphTableClass>("glyf", "Glyphs not found.");
  // 'kern', 'GSUB' and 'prep' are optional, and each is loaded only when present.
  kerning_table_ = Find<KerningTableClass>("kern");
  if (kerning_table_ != nullptr) kerning_table_->Load(file_bytes_);
  gsub_table_ = Find<GlyphSubstitutionClass>("GSUB");
  if (gsub_table_ != nullptr) gsub_table_->Load(file_bytes_);
  preprogram_table_ = Find<PreProgramClass>("prep");
  if (preprogram_table_ != nullptr) preprogram_table_->Load(file_bytes_);
  horizontal_metrix_table_ = Find<HorizontalMetrixClass>("hmtx");
  if (horizontal_metrix_table_ != nullptr) {
    // 'hmtx' needs the metric count from 'hhea' before Load, so 'hhea' must be loaded earlier.
    horizontal_metrix_table_->set_number_of_metrics(horizontal_header_->number_of_hmetrics());
    horizontal_metrix_table_->Load(file_bytes_);
  }
}

void TrueTypeFont::VerifyChecksums() {
  // With checksums ignored, no table is read a second time.
  if (checksum_action_ == ChecksumFaultAction::kIgnoreChecksum) return;
  for (const auto& [tag, table] : list_of_tables_) {
    const TableEntry& entry = table->entry();
    // A rounded-up 'prep' may end past the data; the missing bytes count as
    // the zero padding they stand for.
    uint64_t available = std::min<uint64_t>(entry.length, file_bytes_.size() - entry.offset);
    uint32_t sum = TableChecksum(file_bytes_.Slice(entry.offset, available, "Table '" + table->TagString() + "'"));
    if (sum == entry.check_sum) continue;
    // The head sum is taken with checkSumAdjustment as zero, but some fonts
    // (WenQuanYi Zen Hei) store it over the table as it stands: sound as well.
    if (table.get() == font_header_ &&
        sum + font_header_->font_header().check_sum_adjustment == entry.check_sum) {
      continue;
    }
    // The message gives the computed sum first and the stored sum second.
    std::string message = "Table ID \"" + table->TagString() + "\" checksum error." + std::to_string(sum) + " " +
                          std::to_string(entry.check_sum);
    // Throwing stops at the first table whose sum fails; otherwise each failing table is warned
    // about and the check goes on.
    if (checksum_action_ == ChecksumFaultAction::kThrowException) throw TrueTypeError(message);
    Warn("Font table checksum error", message);
  }
}

}  // namespace kx::pdf::truetype
