/*
 * At Load, copies the control value program padded to a 4-byte multiple; Save writes that copy
 * unchanged, so the stored length is the rounded one.
 */
#include "pdf/truetype/prep_table.h"

namespace kx::pdf::truetype {

void PreProgramClass::Load(FontBytes& font) {
  uint32_t rounded = RoundUp4(entry().length);
  pre_program_ = font.CopyPadded(entry().offset, rounded);
  mutable_entry().length = rounded;
}

uint32_t PreProgramClass::Save(const FontBytes&, std::vector<uint8_t>& out, uint32_t offset) {
  StoreBytes(out, offset, pre_program_);
  mutable_entry().offset = offset;
  return offset + static_cast<uint32_t>(pre_program_.size());
}

}  // namespace kx::pdf::truetype
