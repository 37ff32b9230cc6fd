#pragma once
// Enlargement of a picture on both axes with the very pixels of Qt's smooth
// scaling of a 32-bit picture (bilinear, 8-bit weights, the same sample points
// and truncations), which is what Qt's JPEG reader gives for a size above the
// picture's own. An output row reads at most two source rows, so the picture is
// enlarged as it streams in: no whole-size source or target bitmap.

#include <cstdint>
#include <vector>

namespace kx::report::raster {

class BilinearUpscaler {
 public:
  // Only for an enlargement: neither side shrinks, one at least grows, sides
  // below 32768. An enlargement on one axis with a reduction on the other takes
  // another road in Qt, not this one.
  static bool Applies(int from_width, int from_height, int to_width, int to_height);

  BilinearUpscaler(int from_width, int from_height, int to_width, int to_height);

  int to_width() const { return static_cast<int>(columns_.size()); }
  int to_height() const { return static_cast<int>(rows_.size()); }
  // The source rows output row y is made of: first_row(y) and, when the lower
  // one has a weight, first_row(y) + 1 = last_row(y).
  int first_row(int y) const { return rows_[static_cast<std::size_t>(y)].first; }
  int last_row(int y) const { return first_row(y) + (rows_[static_cast<std::size_t>(y)].weight > 0 ? 1 : 0); }

  // Output row y from source rows first_row(y) (`top`) and last_row(y)
  // (`bottom`, the same row when it has no weight), R, G, B per source pixel.
  // Writes R, G, B per pixel, or B, G, R, 0xFF when `pixel_bytes` is 4 (a 32-bit
  // RGB pixel on a little-endian machine).
  void ComposeRow(int y, const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out,
                  int pixel_bytes) const;

 private:
  // A sample point: the source pixel (or row) at or before it, and the weight
  // out of 256 of the one after it (0 at the edges, where there is none).
  struct Sample {
    int first = 0;
    std::uint32_t weight = 0;
  };
  static std::vector<Sample> Samples(int from, int to);

  // Per output column: the byte offsets of its two source pixels in a row (the
  // same at the edges) and the right one's weight.
  struct Column {
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::uint32_t weight = 0;
  };
  std::vector<Column> columns_;
  std::vector<Sample> rows_;
  mutable std::vector<std::uint8_t> blended_;  // a source row after the vertical step
};

}  // namespace kx::report::raster
