#pragma once
// Subsetting fonts whose outlines are CFF (OpenType "OTTO" files and
// collections of them) with HarfBuzz's subsetter, for embedding as a CID-keyed
// CFF program.

#include <cstdint>
#include <span>
#include <vector>

namespace kx::pdf {

// True when face `face_index` of the font data has a 'CFF ' table.
bool HasCffOutlines(std::span<const std::uint8_t> data, unsigned face_index);

// The 'CFF ' table of face `face_index` subset to `glyphs` (and glyph 0) with
// every glyph index kept, made CID-keyed with CID = glyph index. Throws
// CffError when the face cannot be subset or its program is damaged.
std::vector<std::uint8_t> SubsetCffFont(std::span<const std::uint8_t> data, unsigned face_index,
                                        const std::vector<std::uint16_t>& glyphs);

}  // namespace kx::pdf
