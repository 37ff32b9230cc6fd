#pragma once
// Fresh random identifiers.

#include <string>

namespace kx::platform {

// A new random (version 4) GUID in the 38-character registry form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits.
// Throws PlatformError when the system offers no random bytes.
std::string NewGuidText();

}  // namespace kx::platform
