#pragma once
// Code 128 bar codes, code set B (printable ASCII): the symbol as module widths.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kx::report {

// No scanner reads a longer symbol (at 0.2 mm a module it is over 2 m wide); the
// cap keeps every size in the symbol small.
inline constexpr std::size_t kMaxCode128Characters = 1000;

// Why the text cannot be a code set B symbol, as the end of a sentence ("its
// text has U+00E9 at character 4, ..."); empty when it can. Characters are
// counted as Unicode characters from 1.
std::string Code128BProblem(std::u16string_view text);

// Widths in modules, alternating bar and space and starting with a bar: the start
// character B, one character per letter, the check character and the stop
// character. Empty when Code128BProblem finds a problem.
std::vector<int> Code128BModules(std::u16string_view text);

// The values of the symbol's characters, start and check character included;
// empty when Code128BProblem finds a problem.
std::vector<int> Code128BValues(std::u16string_view text);

}  // namespace kx::report
