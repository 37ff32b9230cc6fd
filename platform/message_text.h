#pragma once
// Putting the user's text into a message: short enough to read and safe to print.

#include <cstddef>
#include <string>
#include <string_view>

namespace kx::platform {

inline constexpr std::size_t kQuotedTextLimit = 200;

// The UTF-8 text cut after `limit` bytes, on a whole character, followed by "…"
// when anything was cut.
std::string CutForMessage(std::string_view text, std::size_t limit = kQuotedTextLimit);

// The text with control characters shown, never acted on by a terminal: \t \n \r
// \e as such, backslash doubled, every other C0 byte, DEL and the C1 controls
// (U+0080..U+009F) as \xHH or \u00HH. Bytes that are not UTF-8 show as \xHH.
std::string EscapeControls(std::string_view text);

// The user's text cut and escaped as above, between `open` and `close`: "'name'".
std::string QuoteForMessage(std::string_view text, std::string_view open = "'", std::string_view close = "'");

}  // namespace kx::platform
