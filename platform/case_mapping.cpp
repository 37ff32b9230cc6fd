/*
 * Turns a POSIX locale name from the environment into an ICU locale id, then upper-cases UTF-16
 * text under that locale with ICU's u_strToUpper. IcuLocaleId drops the encoding and the glibc
 * modifier and splits the rest into up to three tags: the language, an optional script, and a
 * territory. ToUpperLocale picks the name through CaseLocaleName on its first call and keeps the
 * resulting id in a static. ToUpper then sizes its output buffer in at most two ICU calls.
 */
#include "platform/case_mapping.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/platform_error.h"

namespace kx::platform {

namespace {

static_assert(sizeof(UChar) == sizeof(char16_t), "ICU must count in UTF-16 code units");

// One code unit upper-cases to at most three (ΐ → Ϊ́), so the result's length still
// fits ICU's 32-bit lengths.
constexpr std::size_t kMaxLength = static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) / 3;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool AllLetters(std::string_view tag) {
  for (char c : tag) {
    if (!IsAsciiLetter(c)) return false;
  }
  // An empty tag gives false, so a name such as "_US" has no language and is rejected.
  return !tag.empty();
}

bool AllDigits(std::string_view tag) {
  for (char c : tag) {
    if (!IsAsciiDigit(c)) return false;
  }
  return !tag.empty();
}

// glibc names a locale's script by a modifier ("sr_RS@latin", "uz_UZ@cyrillic").
std::string_view ScriptOfModifier(std::string_view modifier) {
  if (modifier == "latin") return "Latn";
  if (modifier == "cyrillic") return "Cyrl";
  if (modifier == "devanagari") return "Deva";
  return {};
}

}  // namespace

std::string IcuLocaleId(std::string_view posix_name) {
  std::string_view modifier;
  if (const auto at = posix_name.find('@'); at != std::string_view::npos) {
    modifier = posix_name.substr(at + 1);
    posix_name = posix_name.substr(0, at);
  }
  // The encoding is cut off here: "tr_TR.UTF-8" becomes "tr_TR". When there is no dot, find gives
  // npos and min clamps it to the size, which keeps the whole name.
  posix_name = posix_name.substr(0, std::min(posix_name.find('.'), posix_name.size()));
  if (posix_name == "C" || posix_name == "POSIX") return {};

  std::string_view tags[3];
  std::size_t count = 0;
  // Splitting stops after three tags, so anything past the third separator is ignored:
  // "sr_Latn_RS_x" gives sr, Latn and RS.
  while (count < 3) {
    const auto end = std::min(posix_name.find_first_of("_-"), posix_name.size());
    tags[count++] = posix_name.substr(0, end);
    if (end == posix_name.size()) break;
    posix_name.remove_prefix(end + 1);
  }
  const std::string_view language = tags[0];
  if ((language.size() != 2 && language.size() != 3) || !AllLetters(language)) return {};
  std::string id;
  for (char c : language) id += Lower(c);

  std::size_t next = 1;
  std::string_view script = ScriptOfModifier(modifier);
  // A four-letter tag overrides the modifier's script. In "sr_RS@latin", RS has only two letters,
  // so the script stays Latn and the result is sr_Latn_RS.
  if (next < count && tags[next].size() == 4 && AllLetters(tags[next])) script = tags[next++];
  if (!script.empty()) {
    id += '_';
    id += Upper(script[0]);
    for (char c : script.substr(1)) id += Lower(c);
  }
  if (next < count) {
    const std::string_view territory = tags[next];
    // Only a two-letter territory or a three-digit region code is kept; any other third tag is
    // dropped silently.
    if ((territory.size() == 2 && AllLetters(territory)) || (territory.size() == 3 && AllDigits(territory))) {
      id += '_';
      for (char c : territory) id += Upper(c);
    }
  }
  return id;
}

std::string_view CaseLocaleName(const char* lc_all, const char* lc_ctype, const char* lc_time, const char* lang) {
  for (const char* value : {lc_all, lc_ctype, lc_time, lang}) {
    // An empty value is treated like an unset one, so LC_ALL="" falls through to LC_CTYPE.
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

std::u16string ToUpper(std::u16string_view text, const std::string& icu_locale) {
  if (text.empty()) return {};
  if (text.size() > kMaxLength) throw PlatformError("The text is too long to upper-case");
  const auto length = static_cast<int32_t>(text.size());
  // Most text keeps its length; the first call says how much room a longer result needs.
  std::u16string out(text.size(), u'\0');
  // The first call uses a buffer the size of the text. On overflow ICU reports the length it
  // needs, and the retry fits that length. An overflow on the second call leaves the loop and
  // reaches the final throw.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = u_strToUpper(out.data(), static_cast<int32_t>(out.size()), text.data(), length,
                                        icu_locale.c_str(), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(needed), u'\0');
      continue;
    }
    if (U_FAILURE(status)) throw PlatformError(std::string("Upper-casing failed: ") + u_errorName(status));
    // Trims the buffer to what ICU wrote. For example, "ß" overflows the one-unit buffer, reports
    // needed 2, and the second call writes "SS".
    out.resize(static_cast<std::size_t>(needed));
    return out;
  }
  throw PlatformError("Upper-casing failed: the result kept growing");
}

std::u16string ToUpperLocale(std::u16string_view text) {
  // The environment is read only on the first call; later changes to these variables have no
  // effect on casing.
  static const std::string locale = IcuLocaleId(
      CaseLocaleName(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LC_TIME"), std::getenv("LANG")));
  return ToUpper(text, locale);
}

}  // namespace kx::platform
