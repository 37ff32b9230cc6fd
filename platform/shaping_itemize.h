#pragma once
// Splitting a line into runs of one script and one bidi level, and putting the
// runs into visual order.

#include <cstdint>
#include <string_view>
#include <vector>

#include <fribidi.h>
#include <hb.h>

namespace kx::platform {

struct TextItem {
  std::uint32_t start = 0;   // first UTF-16 code unit
  std::uint32_t length = 0;  // UTF-16 code units
  int level = 0;             // bidi embedding level, odd = right to left
  hb_script_t script = HB_SCRIPT_COMMON;
};

// Keeps its buffers between lines; not thread-safe.
class LineItemizer {
 public:
  // Runs of `line` in logical order. The paragraph level is 1 when `rtl`, else
  // 0. Common and inherited characters (blanks, digits, punctuation, marks) join
  // the script of the run before them, or after them at the start of the line.
  void Itemize(std::u16string_view line, bool rtl, std::vector<TextItem>& items);

 private:
  std::vector<FriBidiChar> chars_;
  std::vector<std::uint32_t> unit_index_;  // UTF-16 position of each code point, plus the end
  std::vector<FriBidiCharType> types_;
  std::vector<FriBidiBracketType> brackets_;
  std::vector<FriBidiLevel> levels_;
  std::vector<hb_script_t> scripts_;
};

// Reorders runs from logical to visual order by their levels (rule L2 of the
// bidi algorithm applied to whole runs).
void ReorderItems(std::vector<TextItem>& items);

}  // namespace kx::platform
