#pragma once
// Base of all table objects: the directory entry, loading from the font data
// and saving into the packed font.

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/truetype/font_bytes.h"

namespace kx::pdf::truetype {

// A directory record, in host order. The tag is the four stored bytes read as
// one big-endian 32-bit value.
struct TableEntry {
  uint32_t tag = 0;
  uint32_t check_sum = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

constexpr uint32_t MakeTag(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// The tag as four characters; bytes outside printable ASCII show as '?'.
std::string TagToString(uint32_t tag);

inline uint32_t RoundUp4(uint32_t value) { return (value + 3u) & ~3u; }

class TrueTypeTable {
 public:
  explicit TrueTypeTable(const TableEntry& entry) : entry_(entry) {}
  virtual ~TrueTypeTable() = default;
  TrueTypeTable(const TrueTypeTable&) = delete;
  TrueTypeTable& operator=(const TrueTypeTable&) = delete;

  // Reads what the table keeps. The entry's range has been checked against
  // the font data before this is called.
  virtual void Load(FontBytes& font);

  // Writes the table into the packed font at `offset` and sets the entry's
  // offset there; returns where the next table may start. This default moves
  // the table's bytes and pads them with zeros to a multiple of 4.
  virtual uint32_t Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset);

  // Writes the entry as a 16-byte big-endian directory record at `position`
  // and returns the position after it.
  size_t StoreDescriptor(std::vector<uint8_t>& out, size_t position) const;

  std::string TagString() const { return TagToString(entry_.tag); }
  const TableEntry& entry() const { return entry_; }
  TableEntry& mutable_entry() { return entry_; }

 protected:
  // A reader limited to the table's source bytes.
  TableReader Reader(const FontBytes& font) const;

 private:
  TableEntry entry_;
};

}  // namespace kx::pdf::truetype
