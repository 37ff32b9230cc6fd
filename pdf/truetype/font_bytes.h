#pragma once
// Bounds-checked big-endian access to font data. Nothing in this folder reads
// or writes font bytes except through these helpers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::pdf::truetype {

// A read-mostly view of the whole font buffer; table offsets are relative to
// its start. The only write is the head table's checkSumAdjustment.
class FontBytes {
 public:
  FontBytes() = default;
  explicit FontBytes(std::span<uint8_t> data) : data_(data) {}

  size_t size() const { return data_.size(); }
  std::span<uint8_t> data() const { return data_; }

  bool Contains(uint64_t offset, uint64_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }
  // Throws "<what> lies outside the font data" unless the range fits.
  void Require(uint64_t offset, uint64_t length, std::string_view what) const;

  uint8_t U8(uint64_t offset) const;
  uint16_t U16(uint64_t offset) const;
  int16_t I16(uint64_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(uint64_t offset) const;
  std::span<const uint8_t> Slice(uint64_t offset, uint64_t length, std::string_view what) const;
  void PutU32(uint64_t offset, uint32_t value);

  // length bytes from offset; bytes past the end of the buffer read as zero.
  std::vector<uint8_t> CopyPadded(uint64_t offset, uint64_t length) const;

 private:
  std::span<uint8_t> data_;
};

// Reads inside one table; any access past the table's end names the table.
class TableReader {
 public:
  TableReader(std::span<const uint8_t> bytes, std::string tag) : bytes_(bytes), tag_(std::move(tag)) {}

  size_t size() const { return bytes_.size(); }
  std::span<const uint8_t> bytes() const { return bytes_; }
  bool Contains(uint64_t offset, uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  // Throws "Table 'xxxx' is damaged: <what> lies outside the table".
  void Require(uint64_t offset, uint64_t length, std::string_view what) const;
  [[noreturn]] void Fail(std::string_view what) const;

  uint16_t U16(uint64_t offset, std::string_view what = "a field") const;
  int16_t I16(uint64_t offset, std::string_view what = "a field") const {
    return static_cast<int16_t>(U16(offset, what));
  }
  uint32_t U32(uint64_t offset, std::string_view what = "a field") const;

 private:
  std::span<const uint8_t> bytes_;
  std::string tag_;
};

// Writers into a growing output buffer: the buffer is enlarged as needed.
void StoreU16(std::vector<uint8_t>& out, size_t offset, uint16_t value);
void StoreU32(std::vector<uint8_t>& out, size_t offset, uint32_t value);
void StoreBytes(std::vector<uint8_t>& out, size_t offset, std::span<const uint8_t> bytes);

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The sum of big-endian 32-bit words, a final partial word padded with zeros.
uint32_t TableChecksum(std::span<const uint8_t> bytes);

}  // namespace kx::pdf::truetype
