/*
 * Builds the text of PDF tokens: object headers and references, literal and hexadecimal strings,
 * escaped names, UTF-16 text strings and link targets. Every function is a stateless conversion.
 * LinkString combines UriBytes with IsLiteralLink, and LiteralString wraps EscapeLiteral.
 * Hexadecimal digits are upper-case throughout.
 */
#include "pdf/pdf_strings.h"

#include "platform/text_conversion.h"

namespace kx::pdf {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

std::string ObjHeader(std::uint32_t number) { return std::to_string(number) + " 0 obj"; }

std::string ObjRef(std::uint32_t number) { return std::to_string(number) + " 0 R"; }

// Sums the part lengths first so the result is allocated once, then appends the parts in order; an
// empty list gives an empty string.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (std::string_view part : parts) text += part;
  return text;
}

std::string LiteralString(std::string_view bytes) { return Cat({"(", EscapeLiteral(bytes), ")"}); }

std::string HexString(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string token = "<";
  token.reserve(bytes.size() * 2 + 2);
  // High nibble first, so byte 0x0A becomes "0A" and three bytes give six digits between the
  // brackets.
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    token += kHex[byte >> 4];
    token += kHex[byte & 0x0F];
  }
  token += '>';
  return token;
}

std::string PdfNameText(std::string_view bytes) {
  static constexpr std::string_view kEscaped = "#()<>[]{}/%";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Space (0x20) falls below '!' and becomes "#20", '/' becomes "#2F", and every byte of 0x80 or
    // more, such as a UTF-8 lead byte, is escaped as well.
    if (byte < '!' || byte > '~' || kEscaped.find(c) != std::string_view::npos) {
      out += '#';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string EscapeLiteral(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HexUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 4);
  for (char16_t u : text) {
    out += kHexDigits[(u >> 12) & 0xF];
    out += kHexDigits[(u >> 8) & 0xF];
    out += kHexDigits[(u >> 4) & 0xF];
    out += kHexDigits[u & 0xF];
  }
  return out;
}

std::string HexTextString(std::u16string_view text) { return "<FEFF" + HexUtf16(text) + ">"; }

std::string Utf16Be(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t u : text) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}

std::string Utf16BeWithBom(std::u16string_view text) { return "\xFE\xFF" + Utf16Be(text); }

bool IsLiteralLink(std::u16string_view text) {
  int open = 0;
  for (char16_t c : text) {
    if (c < 32 || c > 126) return false;
    if (c == u'(') ++open;
    // The count must never drop below zero, so ")(" is rejected although it has one of each; any
    // control or non-ASCII unit rejects too.
    if (c == u')' && --open < 0) return false;
  }
  return open == 0;
}

std::string UriBytes(std::u16string_view text) {
  std::string out;
  // é becomes UTF-8 C3 A9 and so "%C3%A9"; printable bytes pass unchanged.
  for (unsigned char b : platform::Utf16ToUtf8(text)) {
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      out += '%';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0x0F];
    }
  }
  return out;
}

std::string LinkString(std::u16string_view text) {
  const bool balanced = IsLiteralLink(text);
  std::string out = "(";
  for (char c : UriBytes(text)) {
    // Balanced parentheses are legal inside a literal string, so only unbalanced or non-ASCII text
    // needs them escaped; a backslash always is, because otherwise it would start an escape.
    if (c == '\\' || (!balanced && (c == '(' || c == ')'))) out += '\\';
    out += c;
  }
  return out + ")";
}

}  // namespace kx::pdf
