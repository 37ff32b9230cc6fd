#include "report/raster/bilinear_upscaler.h"

#include <cstddef>
#include <cstring>

namespace kx::report::raster {

bool BilinearUpscaler::Applies(int from_width, int from_height, int to_width, int to_height) {
  constexpr int kMaxSide = 32767;
  if (from_width <= 0 || from_height <= 0 || to_width > kMaxSide || to_height > kMaxSide) return false;
  if (to_width < from_width || to_height < from_height) return false;
  return to_width > from_width || to_height > from_height;
}

// Positions in 16.16 fixed point, starting half a source pixel less half a
// target pixel before the first source pixel's origin, as Qt's scaler places them.
// Qt takes the start in int arithmetic, then steps in 64 bits.
std::vector<BilinearUpscaler::Sample> BilinearUpscaler::Samples(int from, int to) {
  std::vector<Sample> samples(static_cast<std::size_t>(to));
  std::int64_t at = 0x8000 * from / to - 0x8000;
  const std::int64_t step = (std::int64_t{from} << 16) / to;
  for (Sample& sample : samples) {
    const std::int64_t whole = at >> 16;
    sample.first = whole < 0 ? 0 : static_cast<int>(whole);
    // Before the first pixel and from the last one on, there is nothing to blend with.
    sample.weight = whole < 0 || whole >= from - 1 ? 0 : static_cast<std::uint32_t>((at >> 8) & 0xFF);
    at += step;
  }
  return samples;
}

BilinearUpscaler::BilinearUpscaler(int from_width, int from_height, int to_width, int to_height)
    : rows_(Samples(from_height, to_height)), blended_(std::size_t(from_width) * 3) {
  const std::vector<Sample> columns = Samples(from_width, to_width);
  columns_.reserve(columns.size());
  for (const Sample& c : columns) {
    const auto left = static_cast<std::uint32_t>(c.first) * 3;
    columns_.push_back({left, c.weight > 0 ? left + 3 : left, c.weight});
  }
}

void BilinearUpscaler::ComposeRow(int y, const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out,
                                  int pixel_bytes) const {
  // Qt's two-dimensional blend goes down first, then across, truncating after
  // each step; a row with no lower weight is the top row itself.
  const std::uint32_t down = rows_[static_cast<std::size_t>(y)].weight;
  const std::uint8_t* row = top;
  if (down > 0) {
    const std::uint32_t up = 256 - down;
    std::uint8_t* blended = blended_.data();
    const std::size_t n = blended_.size();
    for (std::size_t i = 0; i < n; ++i) {
      blended[i] = static_cast<std::uint8_t>((top[i] * up + bottom[i] * down) >> 8);
    }
    row = blended;
  }
  auto blend = [row](const Column& c, std::uint32_t channel) {
    return static_cast<std::uint8_t>((row[c.left + channel] * (256 - c.weight) + row[c.right + channel] * c.weight) >> 8);
  };
  if (pixel_bytes == 3) {
    for (const Column& c : columns_) {
      out[0] = blend(c, 0);
      out[1] = blend(c, 1);
      out[2] = blend(c, 2);
      out += 3;
    }
    return;
  }
  for (const Column& c : columns_) {
    const std::uint32_t pixel =
        0xFF000000u | std::uint32_t{blend(c, 0)} << 16 | std::uint32_t{blend(c, 1)} << 8 | blend(c, 2);
    std::memcpy(out, &pixel, 4);  // B, G, R, A on a little-endian machine
    out += 4;
  }
}

}  // namespace kx::report::raster
