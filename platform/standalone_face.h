#pragma once
// One face of a font collection as a font file of its own, for drawing code that
// can load only the first face of a file.

#include <cstdint>
#include <vector>

#include "platform/font_face.h"

namespace kx::platform {

// The face's tables as a single-face sfnt file; the file as it is when the face is
// its first. Throws FontError when the file cannot be read.
std::vector<std::uint8_t> StandaloneFaceData(const FontFace& face);

// One table of the face ('head' tells one font file from another); empty when the
// face has no such table or its file cannot be read.
std::vector<std::uint8_t> FaceTable(const FontFace& face, std::uint32_t tag);

}  // namespace kx::platform
