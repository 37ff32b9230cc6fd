#pragma once
// Reading what the user names as input (a report, a picture, a list of names, a
// password) with a cap on its size, so that /dev/zero or a runaway pipe ends in a
// clear message instead of all memory. Pipes and FIFOs are read like files.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kx::platform {

inline constexpr std::size_t kMiB = std::size_t(1) << 20;

// Why an input could not be had: the system's reason ("No such file or directory",
// "Is a directory", "Permission denied", ...) or that it is larger than allowed.
class InputError : public std::runtime_error {
 public:
  InputError(std::string reason, bool too_large)
      : std::runtime_error(reason), reason_(std::move(reason)), too_large_(too_large) {}
  const std::string& reason() const { return reason_; }
  bool too_large() const { return too_large_; }

 private:
  std::string reason_;
  bool too_large_;
};

// The whole file, at most max_bytes; raises InputError otherwise.
std::string ReadBoundedFile(const std::string& path, std::size_t max_bytes);

// The first line (without its line end) of the file;
// raises InputError when it cannot be read or the line is longer than max_bytes.
// *got_line is false when the input ended before any byte.
std::string ReadFirstLine(const std::string& path, std::size_t max_bytes, bool* got_line);

// "256 MiB", "4 KiB", "12 bytes".
std::string SizeText(std::size_t bytes);

}  // namespace kx::platform
