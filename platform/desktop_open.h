#pragma once
// Opening a file with the desktop's default program.

#include <string>

namespace kx::platform {

// Starts the opener ($KX_OPEN_COMMAND when set, else xdg-open) with the path as its one
// argument, without a shell and without waiting for it. Every failure is ignored.
void OpenWithDefaultProgram(const std::string& path);

}  // namespace kx::platform
