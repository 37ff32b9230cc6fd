/*
 * Reads only the subtable count at byte 2, and fails on a shorter table.
 */
#include "pdf/truetype/kern_table.h"

namespace kx::pdf::truetype {

void KerningTableClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  number_of_subtables_ = r.U16(2, "the number of subtables");
}

}  // namespace kx::pdf::truetype
