#pragma once
// What `--version` prints: the program, the project version, and the versions of the
// libraries in use, asked of the libraries at run time where they can tell.

#include <string>

namespace kx::app {

// "<program> <project version>" and one "<library> <version>" line per library, each
// ending with a newline.
std::string ProgramVersionText(const std::string& program);

// The same with `qt_line` (no newline) in place of the Qt line, for a program
// that loads Qt only when it needs it.
std::string ProgramVersionText(const std::string& program, const std::string& qt_line);

}  // namespace kx::app
