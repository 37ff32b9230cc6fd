#pragma once
// The names file of a batch: UTF-8 (a leading byte-order mark is dropped), or UTF-16
// when it starts with its byte-order mark. CR, LF and CR LF each end a line. A file
// that is neither is refused, naming the line, before any certificate is written:
// read on, it would give garbled names or names merged into one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/certificate_pdf/file_line_error.h"
#include "platform/bounded_input.h"

namespace kx::app {

// Larger than any list of people one prints certificates for.
inline constexpr std::size_t kMaxNamesFileBytes = 16 * kx::platform::kMiB;

class NamesFileError : public FileLineError {
 public:
  using FileLineError::FileLineError;
};

// The lines of the file, as UTF-8 without their line ends: lines[i] is line i + 1.
// A line end at the end of the file does not start another line.
std::vector<std::string> ReadNamesFile(const std::string& path);

// The same for bytes already read; `path` only names the file in messages.
std::vector<std::string> SplitNamesFile(std::string_view bytes, const std::string& path);

}  // namespace kx::app
