#pragma once
// PDF string and object-reference tokens.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kx::pdf {

// "n 0 obj" and "n 0 R".
std::string ObjHeader(std::uint32_t number);
std::string ObjRef(std::uint32_t number);

// The body of a literal string for 8-bit bytes: LF, CR, parentheses and backslash escaped.
std::string EscapeLiteral(std::string_view bytes);

// The parts one after the other: a token built of pieces. (A "literal" + std::string&&
// chain makes GCC 12 at -O3 warn falsely, -Wrestrict, GCC bug 105329.)
std::string Cat(std::initializer_list<std::string_view> parts);

// "(" + EscapeLiteral(bytes) + ")": the whole literal string token.
std::string LiteralString(std::string_view bytes);

// "<" + upper-case hexadecimal digits of the bytes + ">".
std::string HexString(std::string_view bytes);

// The bytes of a name after its "/": each byte outside ! to ~, and '#' and the
// delimiters ( ) < > [ ] { } / %, as #xx with upper-case hexadecimal digits.
std::string PdfNameText(std::string_view bytes);

// Four upper-case hexadecimal digits per UTF-16 code unit, no brackets or byte-order mark.
std::string HexUtf16(std::u16string_view text);

// "<FEFF" + HexUtf16 + ">": an information string of an unprotected document.
std::string HexTextString(std::u16string_view text);

// The text as UTF-16 big-endian bytes, and the same after the byte-order mark FE FF.
std::string Utf16Be(std::u16string_view text);
std::string Utf16BeWithBom(std::u16string_view text);

// A link target as the ASCII bytes a URI is made of: printable ASCII stays as it is;
// every other character is percent-encoded UTF-8 (an IRI becomes its URI).
std::string UriBytes(std::u16string_view text);

// The token of a link target: UriBytes as a literal string. Printable ASCII with balanced
// parentheses escapes only backslashes; otherwise parentheses are escaped too.
std::string LinkString(std::u16string_view text);

// Whether LinkString writes the text as a literal (printable ASCII, balanced parentheses).
bool IsLiteralLink(std::u16string_view text);

}  // namespace kx::pdf
