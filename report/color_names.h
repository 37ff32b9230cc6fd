#pragma once
// Colour names as the report designer writes them ("clBlue", "clBtnFace", "clNone").

#include <optional>
#include <string_view>

#include "report/color.h"

namespace kx::report {

// The colour of a name, compared without regard to letter case; nullopt for an unknown name.
std::optional<Color> ColorFromName(std::string_view name);

}  // namespace kx::report
