/*
 * Reads only the GSUB version and its three list offsets, and fails when the table is shorter than
 * the 10 bytes they take.
 */
#include "pdf/truetype/gsub_table.h"

namespace kx::pdf::truetype {

void GlyphSubstitutionClass::Load(FontBytes& font) {
  TableReader r = Reader(font);
  r.Require(0, 10, "the header");
  header_.version = r.U32(0);
  header_.script_list = r.U16(4);
  header_.feature_list = r.U16(6);
  header_.lookup_list = r.U16(8);
}

}  // namespace kx::pdf::truetype
