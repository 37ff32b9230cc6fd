#pragma once
// Flate compression of stream data (zlib format, fastest level).

#include <string>
#include <string_view>

namespace kx::pdf {

std::string Deflate(std::string_view data);

}  // namespace kx::pdf
