#pragma once
// One TrueType font inside a font buffer: its table directory, the tables it
// loads, checksum verification, and packing a glyph subset of it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pdf/truetype/cmap_table.h"
#include "pdf/truetype/font_bytes.h"
#include "pdf/truetype/glyf_table.h"
#include "pdf/truetype/gsub_table.h"
#include "pdf/truetype/head_table.h"
#include "pdf/truetype/hhea_table.h"
#include "pdf/truetype/hmtx_table.h"
#include "pdf/truetype/kern_table.h"
#include "pdf/truetype/loca_table.h"
#include "pdf/truetype/maxp_table.h"
#include "pdf/truetype/name_table.h"
#include "pdf/truetype/os2_table.h"
#include "pdf/truetype/post_table.h"
#include "pdf/truetype/prep_table.h"
#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

// Shows a Yes/No question whose answer is not used (a duplicate table tag, a
// table checksum mismatch). Tests record these; the default prints them.
using WarningCallback = std::function<void(const std::string& caption, const std::string& message)>;

// Writes "caption: message" to standard error.
void PrintWarning(const std::string& caption, const std::string& message);

enum class ChecksumFaultAction { kIgnoreChecksum, kThrowException, kWarn };

// The offset table, in host order.
struct TableDirectory {
  uint32_t sfntversion = 0;
  uint16_t num_tables = 0;
  uint16_t search_range = 0;
  uint16_t entry_selector = 0;
  uint16_t range_shift = 0;
};

class TrueTypeFont {
 public:
  // `buffer` must outlive the font; `selector` is where the font's offset
  // table starts in it.
  TrueTypeFont(std::span<uint8_t> buffer, ChecksumFaultAction checksum_action, uint32_t selector,
               WarningCallback warning = PrintWarning);
  TrueTypeFont(const TrueTypeFont&) = delete;
  TrueTypeFont& operator=(const TrueTypeFont&) = delete;

  // At most this many warnings are passed on per PrepareFont; the rest are
  // counted and reported in one closing line.
  static constexpr int kMaxWarnings = 5;

  // Reads the directory (dropping the tags in `skip_list`), loads the tables
  // and verifies their checksums. May be called again; it starts afresh, and
  // after a failure the font counts as not prepared.
  void PrepareFont(const std::vector<uint32_t>& skip_list = {});

  // Appends a glyph index to the keep list unless it is already there.
  void AddCharacterToKeepList(uint16_t glyph_index);

  // Empties every glyph outside the keep list (and their components, followed
  // through nested composites, and glyph 0), and returns a standalone font.
  // Consumes the keep list. Call after PrepareFont.
  std::vector<uint8_t> PackFont();

  const TableDirectory& dir() const { return dir_; }
  // Where the font's offset table starts in the buffer.
  uint32_t selector_offset() const { return selector_offset_; }
  ChecksumFaultAction checksum_action() const { return checksum_action_; }
  void set_checksum_action(ChecksumFaultAction action) { checksum_action_ = action; }
  const std::map<uint32_t, std::unique_ptr<TrueTypeTable>>& list_of_tables() const { return list_of_tables_; }
  const std::vector<uint16_t>& list_of_used_glyphs() const { return list_of_used_glyphs_; }

  // The loaded tables; optional ones are null when the font has none.
  const FontHeaderClass* font_header() const { return font_header_; }
  const MaximumProfileClass* profile() const { return profile_; }
  const HorizontalHeaderClass* horizontal_header() const { return horizontal_header_; }
  const PostScriptClass* postscript() const { return postscript_; }
  const OS2WindowsMetricsClass* windows_metrix() const { return windows_metrix_; }
  const IndexToLocationClass* index_to_location() const { return index_to_location_; }
  const CmapTableClass* cmap_table() const { return cmap_table_; }
  const NameTableClass* name_table() const { return name_table_; }
  const GlyphTableClass* glyph_table() const { return glyph_table_; }
  const KerningTableClass* kerning_table() const { return kerning_table_; }
  const GlyphSubstitutionClass* gsub_table() const { return gsub_table_; }
  const PreProgramClass* preprogram_table() const { return preprogram_table_; }
  const HorizontalMetrixClass* horizontal_metrix_table() const { return horizontal_metrix_table_; }

 private:
  void ResetTables();
  void Warn(const std::string& caption, const std::string& message);
  void ReportSuppressedWarnings();
  void ReadDirectory(const std::vector<uint32_t>& skip_list);
  void LoadTables();
  void VerifyChecksums();
  void SubsetGlyphs();
  template <typename Table>
  Table* Find(const char (&tag)[5]);
  template <typename Table>
  Table* LoadRequired(const char (&tag)[5], const char* missing_message);

  bool packed_ = false;
  // The whole file (a whole collection too): every table offset counts from its start.
  FontBytes file_bytes_;
  ChecksumFaultAction checksum_action_;
  // Where this font's offset table starts in file_bytes_.
  uint32_t selector_offset_;
  WarningCallback warning_;
  int warnings_shown_ = 0;
  int warnings_suppressed_ = 0;
  TableDirectory dir_;
  std::map<uint32_t, std::unique_ptr<TrueTypeTable>> list_of_tables_;
  std::vector<uint16_t> list_of_used_glyphs_;

  FontHeaderClass* font_header_ = nullptr;
  MaximumProfileClass* profile_ = nullptr;
  HorizontalHeaderClass* horizontal_header_ = nullptr;
  PostScriptClass* postscript_ = nullptr;
  OS2WindowsMetricsClass* windows_metrix_ = nullptr;
  IndexToLocationClass* index_to_location_ = nullptr;
  CmapTableClass* cmap_table_ = nullptr;
  NameTableClass* name_table_ = nullptr;
  GlyphTableClass* glyph_table_ = nullptr;
  KerningTableClass* kerning_table_ = nullptr;
  GlyphSubstitutionClass* gsub_table_ = nullptr;
  PreProgramClass* preprogram_table_ = nullptr;
  HorizontalMetrixClass* horizontal_metrix_table_ = nullptr;
};

}  // namespace kx::pdf::truetype
