/*
 * Draws 16 random bytes from getrandom(), or from /dev/urandom when that call cannot supply them
 * all. It then stamps the version and variant bits into them and writes them as braced, dashed
 * upper-case hexadecimal.
 */
#include "platform/guid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/platform_error.h"

namespace kx::platform {
namespace {

bool ReadUrandom(std::uint8_t* target, std::size_t length) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = read(fd, target + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return done == length;
}

void RandomBytes(std::uint8_t* target, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    // getrandom may return fewer bytes than asked, so the loop carries on from where it stopped.
    // An interrupted call is retried; any other failure hands the whole buffer to the device,
    // which fills it again from the start.
    const ssize_t n = getrandom(target + done, length - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done == length) return;
  // Kernels without getrandom() still have the device.
  if (!ReadUrandom(target, length)) throw PlatformError("Cannot create a new GUID.");
}

}  // namespace

std::string NewGuidText() {
  std::array<std::uint8_t, 16> bytes;
  RandomBytes(bytes.data(), bytes.size());
  // The high nibble becomes 4, so 0xA7 turns into 0x47. The next line keeps six bits and sets the
  // top two to 10, so 0xF3 turns into 0xB3.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "{";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, which with the
    // braces makes 38 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  text.push_back('}');
  return text;
}

}  // namespace kx::platform
