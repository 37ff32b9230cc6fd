#include "pdf/password_bytes.h"

#include <cstdio>

#include "platform/code_page_exact.h"
#include "platform/text_conversion.h"

namespace kx::pdf {

namespace {

std::string CodePointText(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  std::string text = hex;
  // Shown as well where it is a visible character on its own.
  const bool visible = c > 0x9F && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFD;
  if (visible) {
    std::u16string one;
    if (c >= 0x10000) {
      one.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      one.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      one.push_back(static_cast<char16_t>(c));
    }
    text += " \"" + platform::Utf16ToUtf8(one) + "\"";
  }
  return text;
}

}  // namespace

std::string PasswordRefusal(std::u16string_view password, std::string_view which) {
  const auto bad = platform::FirstCharacterNotInAnsi(password);
  if (!bad) return {};
  return "The " + std::string(which) + " password cannot be used: its character " + CodePointText(*bad) +
         " is not in Windows-1252, and RC4 takes Windows-1252 passwords only.";
}

std::string PasswordBytes(std::u16string_view password, std::string_view which) {
  const std::string refusal = PasswordRefusal(password, which);
  if (!refusal.empty()) throw PdfPasswordError(refusal);
  return platform::ToAnsi(password);
}

}  // namespace kx::pdf
