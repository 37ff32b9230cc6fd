#pragma once
// Whether text survives the 8-bit code page (Windows-1252) unchanged.

#include <optional>
#include <string_view>

namespace kx::platform {

// The first character of `text` that ToAnsi cannot keep: one outside Windows-1252, one of
// the five C1 controls that stand for its undefined bytes, or a lone surrogate (given as
// the surrogate itself). nullopt when every character converts exactly.
std::optional<char32_t> FirstCharacterNotInAnsi(std::u16string_view text);

}  // namespace kx::platform
