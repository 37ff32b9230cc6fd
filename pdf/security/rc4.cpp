/*
 * Implements the RC4 stream cipher: Start mixes the key into the 256-byte state key_, and Crypt
 * turns that state into a keystream XORed over the data.
 */
#include "pdf/security/rc4.h"

#include <utility>

namespace kx::pdf::security {

void Rc4::Start(const std::uint8_t* key, std::size_t length) {
  if (length < 1 || length > 256 || key == nullptr) return;
  for (std::size_t i = 0; i < 256; ++i) key_[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    // The cast wraps j modulo 256. A key shorter than 256 bytes repeats, so a 16-byte key is
    // cycled sixteen times.
    j = static_cast<std::uint8_t>(j + key_[i] + key[i % length]);
    std::swap(key_[i], key_[j]);
  }
}

void Rc4::Crypt(const std::uint8_t* source, std::uint8_t* target, std::size_t length) {
  // Both indexes start at zero on every call; callers run one Start and one Crypt per buffer.
  auto& s = key_;
  std::uint8_t i = 0;
  std::uint8_t j = 0;
  for (std::size_t n = 0; n < length; ++n) {
    i = static_cast<std::uint8_t>(i + 1);
    j = static_cast<std::uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    target[n] = static_cast<std::uint8_t>(source[n] ^ s[static_cast<std::uint8_t>(s[i] + s[j])]);
  }
}

std::string Rc4Crypt(std::string_view key, std::string_view data) {
  Rc4 rc4;
  rc4.Start(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
  // XOR makes the cipher its own inverse, so the same call both encrypts and decrypts; the copy is
  // transformed in place.
  std::string out(data);
  rc4.Crypt(reinterpret_cast<const std::uint8_t*>(out.data()), reinterpret_cast<std::uint8_t*>(out.data()),
            out.size());
  return out;
}

}  // namespace kx::pdf::security
