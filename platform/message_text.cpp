/*
 * Makes user text fit to show in a message. CutForMessage shortens it on a character boundary,
 * EscapeControls rewrites control characters and malformed bytes as visible escapes, and
 * QuoteForMessage applies both, cutting first, between quote marks.
 */
#include "platform/message_text.h"

namespace kx::platform {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at text[at], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead bytes C0, C1 and F5 onward get length 0, and so does a continuation byte met as a
  // lead. A sequence that runs past the end or lacks a continuation byte also gives 0.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                      : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 0;
  }
  return length;
}

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += prefix;
  // Prints the low `digits` nibbles, highest first: 0x85 with 4 digits gives 0085.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string CutForMessage(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // text[end] exists because the text is longer than limit. Backing over continuation bytes stops
  // on a lead byte, so a three-byte character at bytes 198-200 under a limit of 200 is dropped
  // whole and 198 bytes are kept.
  std::size_t end = limit;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
  return std::string(text.substr(0, end)) + "\xE2\x80\xA6";
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8Length(text, i);
    // A byte that starts no well-formed sequence is shown on its own and the scan resumes at the
    // next byte, so one bad byte does not swallow the characters after it.
    if (length == 0) {
      AppendHex(out, "\\x", byte, 2);
      ++i;
      continue;
    }
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      AppendHex(out, "\\u", static_cast<unsigned char>(text[i + 1]), 4);  // a C1 control
    } else if (length > 1) {
      out.append(text.substr(i, length));
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == 0x1B) {
      out += "\\e";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHex(out, "\\x", byte, 2);
    } else {
      out += static_cast<char>(byte);
    }
    i += length;
  }
  return out;
}

std::string QuoteForMessage(std::string_view text, std::string_view open, std::string_view close) {
  // Appended piece by piece: GCC 12 at -O3 flags "literal" + std::string&& falsely
  // (-Wrestrict, bug 105329).
  std::string quoted(open);
  quoted += EscapeControls(CutForMessage(text));
  quoted += close;
  return quoted;
}

}  // namespace kx::platform
