// Encodes the input as the text of a bar code: each two bytes are one UTF-16
// code unit (low byte first), so lone surrogates and any length up to the
// fuzzer's come through. Contract: a text is refused exactly when it is too long
// or holds a unit outside code set B, the message names the first such unit's
// place, and an accepted text gives the symbol the standard describes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/code128.h"

namespace {

using kx::report::Code128BModules;
using kx::report::Code128BProblem;
using kx::report::Code128BValues;
using kx::report::kMaxCode128Characters;

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "%s %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

  // The place of the first unit outside space to DEL, from 1.
  size_t bad_character = 0;
  for (size_t i = 0; i < text.size() && bad_character == 0; ++i) {
    if (text[i] < 0x20 || text[i] > 0x7F) bad_character = i + 1;
  }
  const bool too_long = text.size() > kMaxCode128Characters;
  const std::string problem = Code128BProblem(text);
  const std::vector<int> values = Code128BValues(text);
  const std::vector<int> modules = Code128BModules(text);

  if (too_long || bad_character != 0) {
    if (problem.empty()) Fail("a text that cannot be a symbol was accepted");
    if (!values.empty() || !modules.empty()) Fail("a refused text gave a symbol", problem);
    const std::string place = too_long ? std::to_string(text.size()) + " characters"
                                       : "at character " + std::to_string(bad_character) + ",";
    if (problem.find(place) == std::string::npos) Fail("the message does not say where:", problem);
    return 0;
  }
  if (!problem.empty()) Fail("a text of code set B was refused:", problem);

  // Start B, one value per letter, the check character over the whole sum.
  if (values.size() != text.size() + 2 || values.front() != 104) Fail("wrong number of values or start");
  unsigned long long sum = 104;
  for (size_t i = 0; i < text.size(); ++i) {
    if (values[i + 1] != text[i] - 0x20) Fail("a letter has the wrong value");
    sum += (i + 1) * static_cast<unsigned long long>(values[i + 1]);
  }
  if (values.back() != static_cast<int>(sum % 103)) Fail("wrong check character");

  // Six widths per symbol character, seven for the stop; 11 and 13 modules wide.
  if (modules.size() != 6 * values.size() + 7) Fail("wrong number of bars and spaces");
  long total = 0;
  for (int m : modules) {
    if (m < 1 || m > 4) Fail("a bar or space width out of 1 to 4");
    total += m;
  }
  if (total != 11 * static_cast<long>(values.size()) + 13) Fail("wrong symbol width");
  return 0;
}
