#pragma once
// Font names pass through the 8-bit code page and back before they are
// compared, so a name the code page cannot hold compares as its lossy form.

#include <functional>
#include <string>
#include <string_view>

namespace kx::pdf::truetype {

using CodePageRoundTrip = std::function<std::u16string(std::u16string_view)>;

// Windows-1252 round trip: every character the code page cannot hold
// (including each half of a surrogate pair) becomes '?'.
std::u16string Windows1252RoundTrip(std::u16string_view text);

}  // namespace kx::pdf::truetype
