#pragma once
// The names file of a batch: UTF-8 (a leading byte-order mark is dropped), or UTF-16
// when it starts with its byte-order mark. CR, LF and CR LF each end a line. A file
// that is neither is refused, naming the line, before any certificate is written:
// read on, it would give garbled names or names merged into one.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bounded_input.h"
#include "platform/error_place.h"

namespace kx::app {

// Larger than any list of people one prints certificates for.
inline constexpr std::size_t kMaxNamesFileBytes = 16 * kx::platform::kMiB;

// what() is the whole message: "the names file '...' ...". Its place is the file and
// "line N" (nothing for the file as a whole).
class NamesFileError : public std::runtime_error, public platform::PlacedError {
 public:
  NamesFileError(const std::string& message, const std::string& path, std::size_t line)
      : std::runtime_error(message),
        platform::PlacedError({path, line == 0 ? std::string() : "line " + std::to_string(line)}),
        line_(line) {}
  // The line (from 1) the fault was found on; 0 when it concerns the file as a whole.
  std::size_t line() const { return line_; }

 private:
  std::size_t line_;
};

// The lines of the file, as UTF-8 without their line ends: lines[i] is line i + 1.
// A line end at the end of the file does not start another line.
std::vector<std::string> ReadNamesFile(const std::string& path);

// The same for bytes already read; `path` only names the file in messages.
std::vector<std::string> SplitNamesFile(std::string_view bytes, const std::string& path);

}  // namespace kx::app
