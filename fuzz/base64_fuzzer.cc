// Decodes the input as the text of a picture held inside a report file, and
// encodes it the standard way. Contract: malformed text is refused, never
// misread; whatever a standard encoder writes decodes back to its bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "report/base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// RFC 4648 with padding; `line` > 0 breaks the text with CR LF every `line` characters.
std::string Encode(std::string_view bytes, size_t line) {
  std::string out;
  size_t written = 0;
  auto put = [&](char c) {
    if (line > 0 && written > 0 && written % line == 0) out += "\r\n";
    out.push_back(c);
    ++written;
  };
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) put(kAlphabet[(group >> shift) & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (rest == 2) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    put(kAlphabet[(group >> 18) & 63]);
    put(kAlphabet[(group >> 12) & 63]);
    put(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
    put('=');
  }
  return out;
}

std::string WithoutPadding(std::string text) {
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kx::report::DecodeBase64;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Any bytes survive a round trip, in every layout an encoder may choose.
  for (size_t line : {size_t{0}, size_t{76}, size_t{1}}) {
    const std::string text = Encode(input, line);
    if (DecodeBase64(text) != std::string(input)) Fail("encoded bytes do not decode back");
    if (line == 0 && DecodeBase64(WithoutPadding(text)) != std::string(input)) {
      Fail("encoded bytes without padding do not decode back");
    }
  }

  // The input as text: what decodes has exactly the bytes its digits carry, and
  // encoding them again gives text that decodes to the same bytes.
  const std::optional<std::string> decoded = DecodeBase64(input);
  if (!decoded) return 0;
  size_t digits = 0;
  for (char c : input) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=') continue;
    const bool in_alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '+' || c == '/';
    if (!in_alphabet) Fail("a character outside the alphabet was accepted");
    ++digits;
  }
  if (digits % 4 == 1) Fail("a lone digit in the last group was accepted");
  if (decoded->size() != digits * 6 / 8) Fail("the decoded length does not match the digits");
  if (DecodeBase64(Encode(*decoded, 0)) != decoded) Fail("decoded bytes do not survive a round trip");
  return 0;
}
