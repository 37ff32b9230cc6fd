#pragma once
// The 8-bit code page (Windows-1252) and UTF-8.

#include <string>
#include <string_view>

namespace kx::platform {

// UTF-16 to Windows-1252; characters the code page cannot hold become '?'.
std::string ToAnsi(std::u16string_view text);
// Windows-1252 to UTF-16. The five bytes the code page leaves undefined (81, 8D, 8F, 90, 9D)
// become the C1 control characters of the same value, as Windows converts them.
std::u16string FromAnsi(std::string_view bytes);

// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Every ill-formed sequence (maximal subpart) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);

}  // namespace kx::platform
