#pragma once
// Code 128 bar codes, code set B (printable ASCII): the symbol as module widths.

#include <string_view>
#include <vector>

namespace kx::report::render {

// Widths in modules, alternating bar and space and starting with a bar: the start
// character B, one character per letter, the check character and the stop
// character. Empty when the text has a character outside code set B (space to DEL).
std::vector<int> Code128BModules(std::u16string_view text);

// The values of the symbol's characters, start and check character included.
std::vector<int> Code128BValues(std::u16string_view text);

}  // namespace kx::report::render
