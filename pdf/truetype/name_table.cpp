/*
 * Reads the naming table's header and keeps a view of its bytes at Load; each GetNameString call
 * then walks the 12-byte records in that view to find and decode one Unicode name string.
 */
#include "pdf/truetype/name_table.h"

namespace kx::pdf::truetype {

void NameTableClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  name_header_.format = r.U16(0, "the format");
  name_header_.count = r.U16(2, "the record count");
  name_header_.string_offset = r.U16(4, "the string offset");
  // Only the records are bounds-checked here; each string is checked by Require when a lookup
  // reaches its record.
  r.Require(6, uint64_t{name_header_.count} * kRecordSize, "the name records");
  table_ = r.bytes();
}

std::u16string NameTableClass::GetNameString(uint8_t name_id, const CodePageRoundTrip& round_trip) const {
  TableReader r(table_, "name");
  for (uint32_t i = 0; i < name_header_.count; ++i) {
    uint32_t record = 6 + kRecordSize * i;
    uint16_t platform_id = r.U16(record);
    uint16_t encoding_id = r.U16(record + 2);
    uint16_t id = r.U16(record + 6);
    bool unicode = platform_id == 0 || (platform_id == 3 && encoding_id == 1);
    // Only the low byte of nameID is compared, so a record with nameID 0x0104 also matches a
    // request for 4.
    if (!unicode || (id & 0xFF) != name_id) continue;
    uint16_t length = r.U16(record + 8);
    // The string's start is the header's string offset plus the record's own offset, summed in 64
    // bits.
    uint64_t start = uint64_t{name_header_.string_offset} + r.U16(record + 10);
    r.Require(start, length, "a name string");
    std::u16string text;
    text.reserve(length / 2);
    // Bytes are read as big-endian pairs, and an odd final byte is dropped: a length of 5 yields
    // two code units.
    for (uint32_t k = 0; k + 1 < length; k += 2) {
      text.push_back(static_cast<char16_t>(LoadU16(table_.data() + start + k)));
    }
    return round_trip ? round_trip(text) : text;
  }
  return {};
}

}  // namespace kx::pdf::truetype
