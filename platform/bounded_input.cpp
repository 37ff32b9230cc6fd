/*
 * Reads named inputs through a descriptor wrapper that retries opens and reads interrupted by
 * signals, rejects directories and turns system failures into InputError carrying strerror's text.
 * ReadBoundedFile grows its string in chunks of up to 64 KiB but never asks for more than one byte
 * past the cap. ReadFirstLine reads 4 KiB blocks only until the first newline.
 */
#include "platform/bounded_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kx::platform {

namespace {

[[noreturn]] void FailWithErrno(int error) { throw InputError(std::strerror(error), false); }

[[noreturn]] void FailTooLarge(std::size_t max_bytes) {
  throw InputError("it is larger than " + SizeText(max_bytes), true);
}

class InputFile {
 public:
  explicit InputFile(const std::string& path) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) FailWithErrno(errno);
    struct stat st{};
    if (::fstat(fd_, &st) != 0) FailWithErrno(errno);
    // Opening a directory read-only can succeed, so it is refused here with the system's own "Is a
    // directory" text.
    if (S_ISDIR(st.st_mode)) FailWithErrno(EISDIR);
  }
  ~InputFile() { ::close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to `size` bytes; 0 at the end.
  std::size_t Read(char* into, std::size_t size) {
    for (;;) {
      const ssize_t got = ::read(fd_, into, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) FailWithErrno(errno);
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::string SizeText(std::size_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string ReadBoundedFile(const std::string& path, std::size_t max_bytes) {
  InputFile file(path);
  std::string data;
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    const std::size_t at = data.size();
    // One byte past the cap tells a file of exactly max_bytes from a larger one.
    const std::size_t want = std::min(kChunk, max_bytes + 1 - at);
    data.resize(at + want);
    const std::size_t got = file.Read(data.data() + at, want);
    data.resize(at + got);
    if (got == 0) break;
    // With max_bytes 10, at most 11 bytes are requested: an 11-byte file trips this check, while a
    // 10-byte file ends on the next read of 0 and is returned whole.
    if (data.size() > max_bytes) FailTooLarge(max_bytes);
  }
  return data;
}

std::string ReadFirstLine(const std::string& path, std::size_t max_bytes, bool* got_line) {
  InputFile file(path);
  std::string line;
  bool any = false;
  char buffer[4096];
  for (;;) {
    const std::size_t got = file.Read(buffer, sizeof buffer);
    if (got == 0) break;
    any = true;
    const char* end = static_cast<const char*>(std::memchr(buffer, '\n', got));
    const std::size_t take = end ? static_cast<std::size_t>(end - buffer) : got;
    // One byte over the cap is allowed here so that a trailing '\r' can still be dropped; the
    // check after that applies the real limit. With max 4, "abcd\r" passes, loses its '\r' and is
    // returned.
    if (line.size() + take > max_bytes + 1) FailTooLarge(max_bytes);
    line.append(buffer, take);
    if (end) break;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > max_bytes) FailTooLarge(max_bytes);
  // Any byte read counts, so an input starting with a bare "\n" yields an empty line with got_line
  // true.
  if (got_line) *got_line = any;
  return line;
}

}  // namespace kx::platform
