/*
 * Turns a typed password into the bytes a security handler takes, or into a message refusing it.
 * RC4 passwords are checked against Windows-1252 and converted one byte per character. AES-256
 * passwords go through SASLprep and are taken as UTF-8. Each refusal names the offending character
 * as U+XXXX, quoted as well when it is visible, and the byte functions throw that message as
 * PdfPasswordError before converting.
 */
#include "pdf/password_bytes.h"

#include <algorithm>
#include <cstdio>

#include "platform/code_page_exact.h"
#include "platform/sasl_prep.h"
#include "platform/text_conversion.h"

namespace kx::pdf {

namespace {

std::string CodePointText(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  std::string text = hex;
  // Shown as well where it is a visible character on its own.
  const bool visible = c > 0x9F && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFD;
  // Code points up to 0x9F, surrogates and U+FFFD get only their number.
  if (visible) {
    std::u16string one;
    // Above the BMP a surrogate pair is built: U+1F600 gives 0xD83D, then 0xDE00.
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

namespace {

// The code point at a UTF-16 offset.
char32_t CodePointAt(std::u16string_view text, std::size_t offset) {
  const char16_t unit = text[offset];
  // A high surrogate followed by a low one is combined, so D83D DE00 gives 0x1F600; a lone
  // surrogate comes back as itself.
  if (unit >= 0xD800 && unit <= 0xDBFF && offset + 1 < text.size()) {
    const char16_t low = text[offset + 1];
    if (low >= 0xDC00 && low <= 0xDFFF) return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
  }
  return unit;
}

}  // namespace

std::string PasswordRefusal(std::u16string_view password, std::string_view which, PdfEncryption encryption) {
  if (encryption == PdfEncryption::kRc4_128) return PasswordRefusal(password, which);
  const platform::SaslPrepResult prepared = platform::SaslPrep(password);
  if (!prepared.refused) return {};
  // The refused offset is clamped to the last unit, and an empty password shows U+0000.
  const std::size_t at = std::min(*prepared.refused, password.empty() ? 0 : password.size() - 1);
  return "The " + std::string(which) + " password cannot be used: its character " +
         CodePointText(password.empty() ? 0 : CodePointAt(password, at)) +
         " is one AES-256 passwords may not hold (SASLprep refuses control characters, unassigned "
         "characters and the like).";
}

std::string PasswordBytes(std::u16string_view password, std::string_view which, PdfEncryption encryption) {
  // RC4 goes to the Windows-1252 overloads, so its message and bytes are the same as there.
  if (encryption == PdfEncryption::kRc4_128) return PasswordBytes(password, which);
  const std::string refusal = PasswordRefusal(password, which, encryption);
  if (!refusal.empty()) throw PdfPasswordError(refusal);
  // SASLprep runs again here, this time for its UTF-8 output.
  return platform::SaslPrep(password).utf8;
}

std::u16string PasswordText(std::string_view bytes, PdfEncryption encryption) {
  if (encryption == PdfEncryption::kRc4_128) return platform::FromAnsi(bytes);
  return platform::Utf8ToUtf16(bytes);
}

}  // namespace kx::pdf
