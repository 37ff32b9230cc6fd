#pragma once
// Whole numbers typed by a user (page lists, the JPEG quality, link targets).

#include <string>

namespace kx::report {

// Whole-number conversion as the designer's string-to-integer does it: optional sign,
// decimal digits, nothing else; anything more raises ConversionError.
int StrToInt(const std::string& text);

}  // namespace kx::report
