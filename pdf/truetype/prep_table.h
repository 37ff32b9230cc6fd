#pragma once
// 'prep': the control value program, held rounded up to a multiple of 4.

#include <cstdint>
#include <vector>

#include "pdf/truetype/truetype_table.h"

namespace kx::pdf::truetype {

class PreProgramClass : public TrueTypeTable {
 public:
  using TrueTypeTable::TrueTypeTable;

  // Copies the program with its length rounded up (the extra bytes are those
  // that follow it, zeros past the end of the font data); the entry's length
  // becomes the rounded length.
  void Load(FontBytes& font) override;
  uint32_t Save(const FontBytes& font, std::vector<uint8_t>& out, uint32_t offset) override;

  const std::vector<uint8_t>& pre_program() const { return pre_program_; }

 private:
  std::vector<uint8_t> pre_program_;
};

}  // namespace kx::pdf::truetype
