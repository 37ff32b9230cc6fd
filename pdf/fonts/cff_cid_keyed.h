#pragma once
// Rewriting a CFF font program as a CID-keyed one whose CIDs are its glyph
// indices. A Type 0 font with Identity-H selects glyphs by CID; readers map a
// CID through the charset of a CID-keyed program, so the charset must be the
// identity for the subset's kept glyph indices to draw.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace kx::pdf {

class CffError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns `cff` (a bare CFF table, one font) as a CID-keyed font with the
// charset CID = glyph index. A name-keyed font gets the registry "Adobe",
// ordering "Identity", one font dictionary holding its private dictionary,
// and loses its encoding; a CID-keyed font keeps its font dictionaries and
// their selection. Outlines and subroutines are copied unchanged. Throws
// CffError naming what is damaged.
std::vector<std::uint8_t> MakeCidKeyedCff(std::span<const std::uint8_t> cff);

}  // namespace kx::pdf
