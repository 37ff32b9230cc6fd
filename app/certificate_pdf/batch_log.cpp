/*
 * Writes the --log records: the constructor opens the file once, and each Record call appends one
 * JSON object and a line end to it. The file descriptor and error_ are the shared state. After the
 * first failed write the file is closed and the reason kept, so every later Record writes nothing
 * and returns false. Line builds the text without touching the file.
 */
#include "app/certificate_pdf/batch_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/message_text.h"
#include "platform/text_conversion.h"

namespace kx::app {

namespace {

// A JSON string; bytes that are not UTF-8 (a folder's name may hold any) become U+FFFD.
std::string JsonString(const std::string& text) {
  // The escaping below works byte by byte after this round trip; bytes of multi-byte UTF-8
  // sequences are all 0x80 or above, so they pass through unchanged.
  const std::string utf8 = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

BatchLog::BatchLog(const std::string& path) : path_(path) {
  do {
    // Retried when a signal interrupts the call; O_TRUNC empties a log left by an earlier run so
    // its records cannot mix with this one's.
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    throw std::runtime_error("the log file '" + platform::EscapeControls(platform::CutForMessage(path)) +
                             "' cannot be written: " + std::strerror(errno));
  }
}

BatchLog::~BatchLog() {
  if (fd_ >= 0) close(fd_);
}

std::string BatchLog::Line(std::size_t line, const std::string& name, const std::string& file,
                           const std::string& status, const std::string& reason) {
  return "{\"line\":" + std::to_string(line) + ",\"name\":" + JsonString(name) + ",\"file\":" + JsonString(file) +
         ",\"status\":" + JsonString(status) + ",\"reason\":" + JsonString(reason) + "}";
}

bool BatchLog::Record(std::size_t line, const std::string& name, const std::string& file, const std::string& status,
                      const std::string& reason) {
  // With no open file (the default constructor, or after a failure) the result is true only while
  // no error has been kept, so a failed log keeps answering false.
  if (fd_ < 0) return error_.empty();
  const std::string record = Line(line, name, file, status, reason) + "\n";
  std::size_t done = 0;
  while (done < record.size()) {
    // write may take fewer bytes than asked, so the loop goes on from `done`; a return of 0 is
    // reported as ENOSPC rather than retried forever.
    const ssize_t n = write(fd_, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "the log file '" + platform::EscapeControls(platform::CutForMessage(path_)) +
               "' cannot be written: " + std::strerror(n < 0 ? errno : ENOSPC);
      // Closing and setting -1 sends every later call through the early return above.
      close(fd_);
      fd_ = -1;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kx::app
