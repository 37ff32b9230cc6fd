#include "platform/code_page_exact.h"

#include <string>

#include "platform/text_conversion.h"

namespace kx::platform {

std::optional<char32_t> FirstCharacterNotInAnsi(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char16_t unit = text[i];
    std::u16string one(1, unit);
    char32_t c = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      one.push_back(text[i + 1]);
      c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    i += one.size();
    // The bytes 81, 8D, 8F, 90 and 9D have no character: a password typed elsewhere
    // could never give them.
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    if (FromAnsi(ToAnsi(one)) != one) return c;
  }
  return std::nullopt;
}

}  // namespace kx::platform
