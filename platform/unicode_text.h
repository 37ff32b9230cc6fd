#pragma once
// Character classes the text pipeline treats specially: characters that draw
// nothing, and the text a reader should get back for what was drawn.

#include <string>
#include <string_view>

namespace kx::platform {

// Unicode's Default_Ignorable_Code_Point (soft hyphen, zero-width space, the
// joiners, bidi controls, variation selectors, ...): no glyph, no width.
bool IsDefaultIgnorable(char32_t c);

// C0 and C1 control characters and DEL.
bool IsControl(char32_t c);

// The code unit a line is shaped with: TAB is white space, every other control
// character draws nothing (it becomes a zero-width space, which the shaper
// drops). Keeps the length, so cluster positions stay those of the line.
char16_t DisplayUnit(char16_t unit);

// True when DisplayUnit changes some unit of `text`.
bool NeedsDisplayForm(std::u16string_view text);

// The text a reader should extract for `text`: TAB as a space, without control
// and default-ignorable characters. Lone surrogates are kept as they are.
std::u16string ExtractableText(std::u16string_view text);

// The same, keeping the zero-width non-joiner and joiner: they change how a word
// is spelled and belong in text that a reader is told a passage stands for.
std::u16string ActualText(std::u16string_view text);

}  // namespace kx::platform
