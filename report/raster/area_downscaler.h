#pragma once
// Area-averaging reduction of a picture, a source row at a time. It gives the
// very pixels of Qt's smooth scaling (the same 14-bit fixed-point weights, the
// same rounding), so pictures drawn through it look, and encode, exactly as
// before; but no whole-size source bitmap is ever held: each source row is
// reduced across as soon as it is decoded, and an output row is made from the
// few reduced rows it covers.

#include <cstdint>
#include <vector>

namespace kx::report::raster {

class AreaDownscaler {
 public:
  // Which loops do the work: the fastest this processor runs, or the portable
  // ones. Both give the same bytes; tests hold them side by side.
  enum class Kernel { kFastest, kPortable };

  // Only for a real reduction on both axes: 0 < to < from, sides below 32768.
  static bool Applies(int from_width, int from_height, int to_width, int to_height);

  AreaDownscaler(int from_width, int from_height, int to_width, int to_height, Kernel kernel = Kernel::kFastest);

  int to_width() const { return to_width_; }
  int to_height() const { return to_height_; }
  // The source rows output row y is made of: first_row(y) .. last_row(y).
  int first_row(int y) const { return rows_[static_cast<std::size_t>(y)].first; }
  int last_row(int y) const { return rows_[static_cast<std::size_t>(y)].last; }
  // The most source rows one output row covers.
  int max_rows() const { return max_rows_; }
  // Whether this processor's vector loops do the work.
  bool vectorised() const { return avx2_; }

  // One source row of from_width pixels, `pixel_bytes` apart with R, G, B first,
  // reduced across into 3 * to_width sums.
  void ReduceRow(const std::uint8_t* row, int pixel_bytes, std::uint32_t* sums) const;

  // Output row y from the reduced rows first_row(y) .. last_row(y), which
  // `reduced(row)` gives. Writes R, G, B per pixel, and 0xFF after each one
  // when `pixel_bytes` is 4 (then the bytes are B, G, R, A as in a 32-bit RGB
  // pixel on a little-endian machine).
  template <typename ReducedRow>
  void ComposeRow(int y, ReducedRow&& reduced, std::uint8_t* out, int pixel_bytes) const;

 private:
  // Source rows (or columns) first .. first + count - 1 weighted `start`,
  // `step` for each one in between, and `end` (the rest of 1 << 14). The span
  // may reach one past the picture's edge with no weight left there; the
  // edge row stands in for it.
  struct Weights {
    int first = 0;
    int count = 0;
    int last = 0;  // the last real one
    std::uint32_t start = 0;
    std::uint32_t step = 0;
    std::uint32_t end = 0;
  };
  static std::vector<Weights> Spans(int from, int to);
  // A column of a reduction by less than two covers at most three source
  // columns: these get fixed three-tap weights (zero where unused) and their
  // byte offsets, edge clamping done once here rather than per pixel.
  struct Taps {
    std::uint32_t at[3];
    std::uint32_t weight[3];
  };
  // Eight sums of the reduced row, 3 * to_width of them counted channel by
  // channel, made by the vector loop from two 16-byte windows of the source
  // row, one per half: byte shuffles pick each sum's first two source bytes
  // (as 16-bit numbers) and its third, and multiply-adds of 16-bit pairs weigh
  // them. The third is zero-weighted where a column covers two.
  struct alignas(32) TapBlock {
    std::uint8_t pair_pick[32];
    std::uint8_t third_pick[32];
    std::int16_t pair_weight[16];
    std::int16_t third_weight[16];
  };
  void PlanTapBlocks(int from_width);
  void ReduceFewTaps(const std::uint8_t* row, std::size_t from, std::uint32_t* sums) const;
  void ReduceManyTaps(const std::uint8_t* row, int pixel_bytes, std::uint32_t* sums) const;
  void ComposeMany(const std::uint32_t* const* rows, int count, const Weights& w, std::uint8_t* out,
                   int pixel_bytes) const;

  int to_width_;
  int to_height_;
  bool avx2_ = false;
  mutable std::vector<std::uint32_t> sums_;
  mutable std::vector<std::uint8_t> bytes_;  // an output row's R, G, B before 4-byte pixels are made of it
  std::vector<Weights> columns_;
  std::vector<Weights> rows_;
  std::vector<Taps> taps_;  // for 3-byte source pixels; empty when a column covers more than three
  std::vector<TapBlock> blocks_;         // the leading sums the vector loop makes, eight per block
  std::vector<std::uint32_t> windows_;   // where each block's two 16-byte windows start in the row
  int max_rows_ = 0;
};

template <typename ReducedRow>
void AreaDownscaler::ComposeRow(int y, ReducedRow&& reduced, std::uint8_t* out, int pixel_bytes) const {
  const Weights& w = rows_[static_cast<std::size_t>(y)];
  const std::uint32_t* rows[64];
  std::vector<const std::uint32_t*> many;
  const int count = w.count;
  const std::uint32_t** list = rows;
  if (count > 64) {
    many.resize(static_cast<std::size_t>(count));
    list = many.data();
  }
  for (int i = 0; i < count; ++i) list[i] = reduced(w.first + i > w.last ? w.last : w.first + i);
  ComposeMany(list, count, w, out, pixel_bytes);
}

}  // namespace kx::report::raster
