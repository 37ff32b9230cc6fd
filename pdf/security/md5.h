#pragma once
// MD5 message digest (RFC 1321).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::pdf::security {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
 public:
  Md5();

  void Update(const void* data, std::size_t length);
  void Update(std::string_view bytes);
  // After this the object may be used again only after Reset().
  Md5Digest Finalize();
  void Reset();

 private:
  void Transform(const std::uint8_t block[64]);

  std::array<std::uint32_t, 4> state_;
  std::uint64_t count_ = 0;  // bytes hashed so far
  std::array<std::uint8_t, 64> buffer_;
};

Md5Digest Md5Of(std::string_view bytes);
// 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace kx::pdf::security
