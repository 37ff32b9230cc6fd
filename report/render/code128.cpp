/*
 * Turns a text into a Code 128 code set B symbol: Code128BValues maps each character to its value
 * (code unit minus 32) between the start value and a modulo-103 check value, and Code128BModules
 * expands each value through kPatterns into six widths, then appends the seven stop widths.
 */
#include "report/render/code128.h"

#include <array>

namespace kx::report::render {

namespace {

// Bar, space, bar, space, bar, space widths of the symbol characters 0 to 105.
constexpr std::array<const char*, 106> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
// The stop character's seven widths are appended after the check character's pattern, not looked
// up in kPatterns.
constexpr char kStop[] = "2331112";
constexpr int kStartB = 104;

}  // namespace

std::vector<int> Code128BValues(std::u16string_view text) {
  std::vector<int> values{kStartB};
  for (char16_t c : text) {
    // Any code unit outside 32 to 127 empties the whole result; an empty text is not refused and
    // still yields the start and check values.
    if (c < 32 || c > 127) return {};
    values.push_back(c - 32);
  }
  // The start value has weight 1 and each character value is weighted by its position: for "A",
  // 104 + 1 * 33 = 137, and 137 % 103 = 34.
  int sum = kStartB;
  for (std::size_t i = 1; i < values.size(); ++i) sum += static_cast<int>(i) * values[i];
  values.push_back(sum % 103);
  return values;
}

std::vector<int> Code128BModules(std::u16string_view text) {
  const std::vector<int> values = Code128BValues(text);
  std::vector<int> modules;
  if (values.empty()) return modules;
  // Every value is at most 103 here, so each one indexes kPatterns.
  for (int v : values) {
    for (const char* p = kPatterns[static_cast<std::size_t>(v)]; *p; ++p) modules.push_back(*p - '0');
  }
  for (const char* p = kStop; *p; ++p) modules.push_back(*p - '0');
  return modules;
}

}  // namespace kx::report::render
