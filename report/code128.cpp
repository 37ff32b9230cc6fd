/*
 * Turns printable-ASCII text into a Code 128 code set B symbol. Code128BProblem vets the text.
 * Code128BValues refuses whatever it rejects, then adds the start value and a modulo-103 check
 * value. Code128BModules looks each value up in the pattern table and appends the stop pattern.
 */
#include "report/code128.h"

#include <array>
#include <cstdio>
#include <string>

namespace kx::report {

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
// Seven widths, one more than a character's six. After the even count before it, the symbol both
// starts and ends with a bar.
constexpr char kStop[] = "2331112";
constexpr int kStartB = 104;
constexpr std::size_t kCheckModulus = 103;

// DEL (0x7F) is accepted and becomes value 95, the highest data value.
bool InCodeSetB(char16_t c) { return c >= 0x20 && c <= 0x7F; }

std::string CodePointText(char32_t c) {
  char text[16];
  // At least four hex digits, more when needed: U+00E9, U+1F600.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

std::string Code128BProblem(std::u16string_view text) {
  if (text.size() > kMaxCode128Characters) {
    return "its text has " + std::to_string(text.size()) + " characters, more than the " +
           std::to_string(kMaxCode128Characters) + " a bar code holds";
  }
  // Every character before the first refused one is one UTF-16 unit.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (InCodeSetB(c)) continue;
    char32_t code_point = c;
    // A valid pair is reported as the code point it forms. An unpaired surrogate is reported as
    // its own unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code_point = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    return "its text has " + CodePointText(code_point) + " at character " + std::to_string(i + 1) +
           ", which Code 128 code set B cannot encode (it takes U+0020 to U+007F only)";
  }
  return {};
}

std::vector<int> Code128BValues(std::u16string_view text) {
  if (!Code128BProblem(text).empty()) return {};
  std::vector<int> values;
  values.reserve(text.size() + 2);
  values.push_back(kStartB);
  // Reduced as it is summed: no length makes it overflow.
  std::size_t check = kStartB;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A code set B value is the character less 0x20: 'A' (0x41) gives 33.
    const std::size_t value = text[i] - 0x20u;
    values.push_back(static_cast<int>(value));
    // Each value is weighted by its 1-based position. The position is reduced first, so a product
    // is at most 102 * 95. For "A": (104 + 1 * 33) % 103 = 34, so the values are 104, 33, 34.
    check = (check + (i + 1) % kCheckModulus * value) % kCheckModulus;
  }
  // The final reduction matters only for empty text, where check is still 104 and becomes 1.
  values.push_back(static_cast<int>(check % kCheckModulus));  // the start alone is 104
  return values;
}

std::vector<int> Code128BModules(std::u16string_view text) {
  const std::vector<int> values = Code128BValues(text);
  std::vector<int> modules;
  if (values.empty()) return modules;
  modules.reserve(values.size() * 6 + 7);
  for (int v : values) {
    // Six widths per value. Values here are 104, 0 to 95, or a check below 103, so at() stays in
    // range.
    for (const char* p = kPatterns.at(static_cast<std::size_t>(v)); *p; ++p) modules.push_back(*p - '0');
  }
  for (const char* p = kStop; *p; ++p) modules.push_back(*p - '0');
  return modules;
}

}  // namespace kx::report
