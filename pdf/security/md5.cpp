/*
 * Computes MD5 digests incrementally. Update collects input into 64-byte blocks and runs Transform
 * on each full block, which mixes the block into the four state words. Finalize pads the message,
 * appends its bit length and reads the digest out. count_ holds the total bytes fed; it fixes the
 * buffer position and supplies the length. Reset must run before the object is reused.
 */
#include "pdf/security/md5.h"

#include <algorithm>
#include <cstring>

namespace kx::pdf::security {
namespace {

// Per-round shift amounts and sine-derived constants, RFC 1321 section 3.4.
constexpr std::uint32_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

std::uint32_t RotateLeft(std::uint32_t x, std::uint32_t n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

Md5::Md5() { Reset(); }

void Md5::Reset() {
  state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  count_ = 0;
  buffer_.fill(0);
}

void Md5::Transform(const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    // Words are read little-endian: bytes 01 02 03 04 give 0x04030201.
    x[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(block[4 * i + 2]) << 16 | static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // Four rounds of sixteen steps, each round with its own mixing function and message-word order;
  // for example, step 17 uses word (5*17+1)%16 = 6.
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The new word becomes b, and a, d and c take the old d, c and b, so the four registers rotate
    // on each step.
    std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // The block's result is added to the running state rather than stored over it, which chains the
  // blocks together.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(const void* data, std::size_t length) {
  const auto* input = static_cast<const std::uint8_t*>(data);
  // used is taken before count_ grows, so it counts the bytes already waiting in buffer_.
  std::size_t used = static_cast<std::size_t>(count_ % 64);
  count_ += length;
  if (used != 0) {
    std::size_t take = std::min(length, 64 - used);
    std::memcpy(buffer_.data() + used, input, take);
    input += take;
    length -= take;
    used += take;
    if (used < 64) return;
    Transform(buffer_.data());
  }
  while (length >= 64) {
    Transform(input);
    input += 64;
    length -= 64;
  }
  // The leftover tail, under 64 bytes, waits for the next Update or Finalize.
  if (length > 0) std::memcpy(buffer_.data(), input, length);
}

void Md5::Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }

Md5Digest Md5::Finalize() {
  // This is captured before padding, because the padding Updates advance count_ too.
  const std::uint64_t bit_count = count_ * 8;
  // Pad with 0x80 and zeros to 56 bytes modulo 64, then the bit length low-order byte first.
  std::uint8_t padding[72] = {0x80};
  std::size_t used = static_cast<std::size_t>(count_ % 64);
  // With 10 bytes buffered, 46 pad bytes reach 56; with 60 buffered, 60 pad bytes reach 120 and
  // spill into an extra block. Adding the 8 length bytes lands the total on a block boundary.
  std::size_t pad_length = used < 56 ? 56 - used : 120 - used;
  Update(padding, pad_length);
  std::uint8_t length_bytes[8];
  for (int i = 0; i < 8; ++i) length_bytes[i] = static_cast<std::uint8_t>(bit_count >> (8 * i));
  Update(length_bytes, 8);
  Md5Digest digest;
  for (int i = 0; i < 4; ++i) {
    // Each state word is emitted low byte first, starting with state_[0].
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
  }
  return digest;
}

Md5Digest Md5Of(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.Finalize();
}

std::string Md5Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const Md5Digest digest = Md5Of(bytes);
  std::string text;
  text.reserve(32);
  for (std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

}  // namespace kx::pdf::security
