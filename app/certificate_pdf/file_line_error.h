#pragma once
// A fault in a batch's input file (its names or its data), found on a line.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/error_place.h"

namespace kx::app {

// what() is the whole message ("the names file '...' ..."). Its place is the file and
// "line N" (nothing for the file as a whole).
class FileLineError : public std::runtime_error, public platform::PlacedError {
 public:
  FileLineError(const std::string& message, const std::string& path, std::size_t line)
      : std::runtime_error(message),
        platform::PlacedError({path, line == 0 ? std::string() : "line " + std::to_string(line)}),
        line_(line) {}
  // The line (from 1) the fault was found on; 0 when it concerns the file as a whole.
  std::size_t line() const { return line_; }

 private:
  std::size_t line_;
};

}  // namespace kx::app
