#include "pdf/truetype/code_page_round_trip.h"

#include <algorithm>
#include <array>

namespace kx::pdf::truetype {

namespace {

// The characters of Windows-1252 bytes 0x80..0x9F; the five unassigned bytes
// map to the C1 control of the same value, as the platform converters do.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool Representable(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
  return std::find(kHighControls.begin(), kHighControls.end(), c) != kHighControls.end();
}

}  // namespace

std::u16string Windows1252RoundTrip(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (char16_t c : text) result.push_back(Representable(c) ? c : u'?');
  return result;
}

}  // namespace kx::pdf::truetype
