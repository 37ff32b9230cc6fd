/*
 * Turns the raw bytes of a names file into one UTF-8 string per line, and refuses any byte
 * sequence that would garble a name. SplitNamesFile checks the size cap, then chooses a decoder by
 * the leading byte-order mark: a UTF-8 mark is dropped, FF FE or FE FF selects little- or
 * big-endian UTF-16, and no mark means UTF-8. Each decoder splits lines with SplitLines first and
 * only then checks each line, so a decoding error can name its 1-based line. ReadNamesFile reads
 * the file under the same cap and passes the bytes on.
 */
#include "app/certificate_pdf/names_file.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/message_text.h"

namespace kx::app {
namespace {

std::string FileNamed(const std::string& path) {
  return "the names file '" + kx::platform::EscapeControls(kx::platform::CutForMessage(path)) + "'";
}

// "0x0A", "0xD83D".
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Splits on CR, LF and CR LF; a line end at the very end starts no further line.
template <typename Char>
std::vector<std::basic_string_view<Char>> SplitLines(std::basic_string_view<Char> text) {
  std::vector<std::basic_string_view<Char>> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const Char c = text[i];
    if (c != Char('\r') && c != Char('\n')) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    // A CR directly followed by LF counts as one line end, so "a\r\nb" gives "a" and "b" with no
    // empty line between them.
    i += (c == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) ? 2 : 1;
    start = i;
  }
  // Text after the last line end becomes the final line, so "a\n" gives only "a" and empty text
  // gives no lines at all.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> FromUtf8(std::string_view text, const std::string& path) {
  std::vector<std::string> out;
  const std::vector<std::string_view> lines = SplitLines(text);
  out.reserve(lines.size());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    // The whole file is at most kMaxNamesFileBytes, so every offset fits.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto length = static_cast<std::int32_t>(line.size());
    std::int32_t i = 0;
    while (i < length) {
      const std::int32_t start = i;
      UChar32 c = 0;
      U8_NEXT(bytes, i, length, c);
      // U8_NEXT moves i past the sequence and sets c to a negative value when the sequence is
      // ill-formed, or to 0 for a NUL byte; both cases stop with an error.
      if (c > 0) continue;
      const std::string where =
          "line " + std::to_string(n + 1) + " (byte " + std::to_string(start + 1) + " of the line";
      if (c == 0) {
        throw NamesFileError(FileNamed(path) + " holds a NUL byte on " + where +
                                 "); it may be UTF-16 without a byte-order mark: save it as UTF-8",
                             path, n + 1);
      }
      // Lists the bytes that U8_NEXT consumed for the bad sequence (from start up to i), so a lone
      // 0xFF byte shows as "0xFF".
      std::string shown;
      // Appended piece by piece: GCC 12 at -O3 flags "literal" + std::string&& falsely
      // (-Wrestrict, bug 105329).
      for (std::int32_t k = start; k < i; ++k) {
        if (k > start) shown += ' ';
        shown += Hex(bytes[k], 2);
      }
      throw NamesFileError(FileNamed(path) + " is not valid UTF-8 on " + where + ": " + shown + "); save it as UTF-8",
                           path, n + 1);
    }
    out.emplace_back(line);
  }
  return out;
}

std::vector<std::string> FromUtf16(std::string_view bytes, bool big_endian, const std::string& path) {
  // Each byte pair becomes one code unit. An odd final byte is left out here and reported below,
  // after the lines are split, so that the message can name its line.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t k = 0; k < units.size(); ++k) {
    const auto first = static_cast<unsigned char>(bytes[2 * k]);
    const auto second = static_cast<unsigned char>(bytes[2 * k + 1]);
    units[k] = static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  const std::vector<std::u16string_view> lines = SplitLines(std::u16string_view(units));
  if (bytes.size() % 2 != 0) {
    // The odd byte belongs to the last line, or starts one after a final line end.
    const bool ends_line = !units.empty() && (units.back() == u'\n' || units.back() == u'\r');
    const std::size_t line = lines.size() + (ends_line || lines.empty() ? 1 : 0);
    throw NamesFileError(FileNamed(path) + " is UTF-16 but ends in half a character (an odd number of bytes) on line " +
                             std::to_string(line),
                         path, line);
  }
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::u16string_view line = lines[n];
    const auto length = static_cast<std::int32_t>(line.size());
    std::string text;
    text.reserve(line.size());
    std::int32_t i = 0;
    while (i < length) {
      UChar32 c = 0;
      U16_NEXT(line.data(), i, length, c);
      if (c == 0) {
        throw NamesFileError(FileNamed(path) + " holds a NUL character on line " + std::to_string(n + 1), path, n + 1);
      }
      // U16_NEXT joins a valid surrogate pair into one code point above 0xFFFF, so a surrogate
      // value in c is a unit without its partner.
      if (U_IS_SURROGATE(c)) {
        throw NamesFileError(FileNamed(path) + " is UTF-16 with an unpaired surrogate (" +
                                 Hex(static_cast<unsigned>(c), 4) + ") on line " + std::to_string(n + 1),
                             path, n + 1);
      }
      std::uint8_t encoded[U8_MAX_LENGTH];
      std::int32_t used = 0;
      // By this point c is a Unicode scalar value, which takes 1 to 4 bytes and so fits within
      // U8_MAX_LENGTH.
      U8_APPEND_UNSAFE(encoded, used, c);
      text.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(used));
    }
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitNamesFile(std::string_view bytes, const std::string& path) {
  // The cap keeps every offset that the ICU macros take as int32_t in range.
  static_assert(kMaxNamesFileBytes < std::numeric_limits<std::int32_t>::max() / 2);
  if (bytes.size() > kMaxNamesFileBytes) {
    throw NamesFileError(
        FileNamed(path) + " is too large: it is larger than " + kx::platform::SizeText(kMaxNamesFileBytes), path, 0);
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUtf8(bytes.substr(3), path);
  if (bytes.substr(0, 2) == "\xFF\xFE") return FromUtf16(bytes.substr(2), false, path);
  if (bytes.substr(0, 2) == "\xFE\xFF") return FromUtf16(bytes.substr(2), true, path);
  return FromUtf8(bytes, path);
}

std::vector<std::string> ReadNamesFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = kx::platform::ReadBoundedFile(path, kMaxNamesFileBytes);
  } catch (const kx::platform::InputError& e) {
    throw NamesFileError(FileNamed(path) + (e.too_large() ? " is too large: " : " cannot be read: ") + e.reason(), path,
                         0);
  }
  return SplitNamesFile(bytes, path);
}

}  // namespace kx::app
