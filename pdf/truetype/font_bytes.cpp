/*
 * Implements the bounds-checked reads of FontBytes and TableReader, the growing big-endian writers
 * and the table checksum. Every read first calls Require, which throws TrueTypeError when the
 * range does not fit, so no read goes past its buffer. The writers instead enlarge the output
 * vector with zero bytes before they store.
 */
#include "pdf/truetype/font_bytes.h"

#include <algorithm>

#include "pdf/truetype/truetype_error.h"

namespace kx::pdf::truetype {

void FontBytes::Require(uint64_t offset, uint64_t length, std::string_view what) const {
  if (!Contains(offset, length)) {
    throw TrueTypeError(std::string(what) + " lies outside the font data");
  }
}

uint8_t FontBytes::U8(uint64_t offset) const {
  Require(offset, 1, "A font field");
  return data_[offset];
}

uint16_t FontBytes::U16(uint64_t offset) const {
  Require(offset, 2, "A font field");
  return LoadU16(data_.data() + offset);
}

uint32_t FontBytes::U32(uint64_t offset) const {
  Require(offset, 4, "A font field");
  return LoadU32(data_.data() + offset);
}

std::span<const uint8_t> FontBytes::Slice(uint64_t offset, uint64_t length, std::string_view what) const {
  Require(offset, length, what);
  return std::span<const uint8_t>(data_.data() + offset, length);
}

void FontBytes::PutU32(uint64_t offset, uint32_t value) {
  Require(offset, 4, "A font field");
  uint8_t* p = data_.data() + offset;
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

// Unlike the reads, this never throws. For example, offset 10 and length 8 in a 14-byte buffer
// copy 4 bytes and leave 4 zeros. An offset at or past the end gives all zeros.
std::vector<uint8_t> FontBytes::CopyPadded(uint64_t offset, uint64_t length) const {
  std::vector<uint8_t> result(length, 0);
  if (offset < data_.size()) {
    uint64_t available = std::min<uint64_t>(length, data_.size() - offset);
    std::copy_n(data_.begin() + offset, available, result.begin());
  }
  return result;
}

void TableReader::Require(uint64_t offset, uint64_t length, std::string_view what) const {
  if (!Contains(offset, length)) {
    Fail(std::string(what) + " lies outside the table");
  }
}

// The tag goes into the message and is also passed to the exception, so the failing table is named
// either way.
void TableReader::Fail(std::string_view what) const {
  throw TrueTypeError("Table '" + tag_ + "' is damaged: " + std::string(what), tag_);
}

uint16_t TableReader::U16(uint64_t offset, std::string_view what) const {
  Require(offset, 2, what);
  return LoadU16(bytes_.data() + offset);
}

uint32_t TableReader::U32(uint64_t offset, std::string_view what) const {
  Require(offset, 4, what);
  return LoadU32(bytes_.data() + offset);
}

namespace {

// Grow only enlarges the buffer, with zeros, and never shrinks it. A write at a lower offset
// therefore keeps the bytes already stored past it.
void Grow(std::vector<uint8_t>& out, size_t end) {
  if (out.size() < end) out.resize(end, 0);
}

}  // namespace

// The high byte is stored first, so 0x1234 becomes 0x12 then 0x34.
void StoreU16(std::vector<uint8_t>& out, size_t offset, uint16_t value) {
  Grow(out, offset + 2);
  out[offset] = static_cast<uint8_t>(value >> 8);
  out[offset + 1] = static_cast<uint8_t>(value);
}

void StoreU32(std::vector<uint8_t>& out, size_t offset, uint32_t value) {
  Grow(out, offset + 4);
  out[offset] = static_cast<uint8_t>(value >> 24);
  out[offset + 1] = static_cast<uint8_t>(value >> 16);
  out[offset + 2] = static_cast<uint8_t>(value >> 8);
  out[offset + 3] = static_cast<uint8_t>(value);
}

void StoreBytes(std::vector<uint8_t>& out, size_t offset, std::span<const uint8_t> bytes) {
  Grow(out, offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The sum wraps modulo 2^32 because it is unsigned. For example, 2 trailing bytes 0xAB 0xCD are
// padded to the word 0xABCD0000 before being added.
uint32_t TableChecksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  size_t whole = bytes.size() / 4 * 4;
  for (size_t i = 0; i < whole; i += 4) sum += LoadU32(bytes.data() + i);
  if (whole < bytes.size()) {
    uint8_t last[4] = {0, 0, 0, 0};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end(), last);
    sum += LoadU32(last);
  }
  return sum;
}

}  // namespace kx::pdf::truetype
