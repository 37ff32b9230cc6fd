#pragma once
// "{{column}}" placeholders in a template's texts: found, checked and filled.
//
// A placeholder is "{{", a name and "}}" on one line; blanks around the name do not
// count. Anything else with braces (a lone "{", "{{" never closed) is plain text.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::certificate {

struct Placeholder {
  std::size_t begin = 0, end = 0;  // the "{{...}}" in the text, in UTF-16 units
  std::string name;                // UTF-8, as written between the braces
};

std::vector<Placeholder> FindPlaceholders(std::u16string_view text);

// The text with each placeholder replaced by value(name); a name value() does not
// know (nullptr) is left as written.
std::u16string FillPlaceholders(std::u16string_view text,
                                const std::function<const std::u16string*(std::string_view)>& value);

}  // namespace kx::certificate
