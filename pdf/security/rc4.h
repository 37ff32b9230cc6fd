#pragma once
// RC4 stream cipher.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::pdf::security {

class Rc4 {
 public:
  // Key schedule over a key of 1 to 256 bytes; any other length leaves the state untouched.
  void Start(const std::uint8_t* key, std::size_t length);
  // XORs length bytes of key stream over source into target; both may be the same buffer.
  // The generator's indexes start at zero, so one Start followed by one Crypt is plain RC4.
  void Crypt(const std::uint8_t* source, std::uint8_t* target, std::size_t length);

 private:
  std::array<std::uint8_t, 256> key_{};
};

// RC4 of data under key, in one pass.
std::string Rc4Crypt(std::string_view key, std::string_view data);

}  // namespace kx::pdf::security
