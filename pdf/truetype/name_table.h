#pragma once
// 'name': the naming table; the subsetter matches fonts by full name (ID 4).

#include <cstdint>
#include <string>

#include "pdf/truetype/code_page_round_trip.h"
#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

struct NameHeader {
  uint16_t format = 0;
  uint16_t count = 0;
  uint16_t string_offset = 0;
};

class NameTableClass : public TrueTypeTable {
 public:
  static constexpr uint32_t kRecordSize = 12;
  using TrueTypeTable::TrueTypeTable;

  void Load(FontBytes& font) override;

  // The first record in table order whose platform is Unicode (0) or Windows
  // Unicode (3, encoding 1) and whose nameID's low eight bits equal
  // `name_id`, decoded from UTF-16BE and passed through `round_trip`. Empty
  // when nothing matches. The language is not looked at.
  std::u16string GetNameString(uint8_t name_id,
                               const CodePageRoundTrip& round_trip = Windows1252RoundTrip) const;

  const NameHeader& name_header() const { return name_header_; }

 private:
  NameHeader name_header_;
  std::span<const uint8_t> table_;  // the table's bytes in the font data
};

}  // namespace kx::pdf::truetype
