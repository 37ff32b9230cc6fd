#include "report/raster/area_downscaler.h"

#include <algorithm>
#include <cstring>

namespace kx::report::raster {

namespace {

constexpr std::int64_t kOne = 1 << 14;  // the whole weight of one output pixel

// An output row from two or three reduced rows (`c` with weight 0 for two),
// in one pass with no sums kept: the weights add up to kOne, so no sum passes
// 32 bits and the result is that of adding row after row.
template <int kTaps>
void ComposeFew(const std::uint32_t* a, const std::uint32_t* b, const std::uint32_t* c, std::uint32_t wa,
                std::uint32_t wb, std::uint32_t wc, std::size_t n, std::uint8_t* out, int pixel_bytes) {
  auto at = [&](std::size_t i) {
    std::uint32_t v = a[i] * wa + b[i] * wb;
    if constexpr (kTaps == 3) v += c[i] * wc;
    return static_cast<std::uint8_t>(v >> 24);
  };
  if (pixel_bytes == 3) {
    for (std::size_t i = 0; i < n; ++i) out[i] = at(i);
    return;
  }
  for (std::size_t x = 0; x < n; x += 3, out += 4) {
    const std::uint32_t pixel = 0xFF000000u | std::uint32_t{at(x)} << 16 | std::uint32_t{at(x + 1)} << 8 | at(x + 2);
    std::memcpy(out, &pixel, 4);  // B, G, R, A on a little-endian machine
  }
}

}  // namespace

bool AreaDownscaler::Applies(int from_width, int from_height, int to_width, int to_height) {
  constexpr int kLargest = 32767;  // the fixed-point positions hold 16 bits of whole pixels
  return to_width > 0 && to_height > 0 && to_width < from_width && to_height < from_height &&
         from_width <= kLargest && from_height <= kLargest;
}

std::vector<AreaDownscaler::Weights> AreaDownscaler::Spans(int from, int to) {
  std::vector<Weights> spans(static_cast<std::size_t>(to));
  const std::int64_t step = (std::int64_t{from} << 16) / to;  // source pixels per output pixel, 16.16
  const std::int64_t cover = ((std::int64_t{to} << 14) + from - 1) / from;
  std::int64_t at = 0;
  for (auto& w : spans) {
    w.first = static_cast<int>(at >> 16);
    const std::int64_t start = ((0x10000 - (at & 0xffff)) * cover) >> 16;
    std::int64_t rest = kOne - start;
    int between = 0;
    for (; rest > cover; rest -= cover) ++between;
    w.count = between + 2;
    w.last = std::min(w.first + w.count - 1, from - 1);
    w.start = static_cast<std::uint32_t>(start);
    w.step = static_cast<std::uint32_t>(cover);
    w.end = static_cast<std::uint32_t>(rest);
    at += step;
  }
  return spans;
}

AreaDownscaler::AreaDownscaler(int from_width, int from_height, int to_width, int to_height)
    : to_width_(to_width),
      to_height_(to_height),
      sums_(std::size_t(to_width) * 3),
      columns_(Spans(from_width, to_width)),
      rows_(Spans(from_height, to_height)) {
  for (const auto& w : rows_) max_rows_ = std::max(max_rows_, w.last - w.first + 1);
  const bool few = std::all_of(columns_.begin(), columns_.end(), [](const Weights& w) { return w.count <= 3; });
  if (few) {
    taps_.reserve(columns_.size());
    for (const Weights& w : columns_) {
      auto at = [&w](int i) { return static_cast<std::uint32_t>(std::min(w.first + i, w.last)) * 3u; };
      if (w.count == 2) {
        taps_.push_back(Taps{{at(0), at(1), at(1)}, {w.start, w.end, 0}});
      } else {
        taps_.push_back(Taps{{at(0), at(1), at(2)}, {w.start, w.step, w.end}});
      }
    }
  }
}

void AreaDownscaler::ReduceRow(const std::uint8_t* row, int pixel_bytes, std::uint32_t* sums) const {
  if (pixel_bytes == 3 && !taps_.empty()) {
    for (const Taps& t : taps_) {
      const std::uint8_t* a = row + t.at[0];
      const std::uint8_t* b = row + t.at[1];
      const std::uint8_t* c = row + t.at[2];
      // Only the top ten bits of each sum's fraction take part in the second pass.
      sums[0] = (a[0] * t.weight[0] + b[0] * t.weight[1] + c[0] * t.weight[2]) >> 4;
      sums[1] = (a[1] * t.weight[0] + b[1] * t.weight[1] + c[1] * t.weight[2]) >> 4;
      sums[2] = (a[2] * t.weight[0] + b[2] * t.weight[1] + c[2] * t.weight[2]) >> 4;
      sums += 3;
    }
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(pixel_bytes);
  for (const Weights& w : columns_) {
    const std::uint8_t* p = row + std::size_t(w.first) * bytes;
    std::uint32_t r = p[0] * w.start, g = p[1] * w.start, b = p[2] * w.start;
    int i = 1;
    for (; i < w.count - 1; ++i) {
      p = row + std::size_t(std::min(w.first + i, w.last)) * bytes;
      r += p[0] * w.step;
      g += p[1] * w.step;
      b += p[2] * w.step;
    }
    p = row + std::size_t(std::min(w.first + i, w.last)) * bytes;
    r += p[0] * w.end;
    g += p[1] * w.end;
    b += p[2] * w.end;
    // Only the top ten bits of each sum's fraction take part in the second pass.
    sums[0] = r >> 4;
    sums[1] = g >> 4;
    sums[2] = b >> 4;
    sums += 3;
  }
}

void AreaDownscaler::ComposeMany(const std::uint32_t* const* rows, int count, const Weights& w, std::uint8_t* out,
                                 int pixel_bytes) const {
  const std::size_t n = sums_.size();
  if (count == 2) return ComposeFew<2>(rows[0], rows[1], nullptr, w.start, w.end, 0, n, out, pixel_bytes);
  if (count == 3) return ComposeFew<3>(rows[0], rows[1], rows[2], w.start, w.step, w.end, n, out, pixel_bytes);
  std::uint32_t* sums = sums_.data();
  const std::uint32_t* first = rows[0];
  for (std::size_t i = 0; i < n; ++i) sums[i] = first[i] * w.start;
  for (int k = 1; k < count - 1; ++k) {
    const std::uint32_t* row = rows[k];
    for (std::size_t i = 0; i < n; ++i) sums[i] += row[i] * w.step;
  }
  const std::uint32_t* last = rows[count - 1];
  for (std::size_t i = 0; i < n; ++i) sums[i] += last[i] * w.end;

  if (pixel_bytes == 3) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(sums[i] >> 24);
  } else {
    for (std::size_t x = 0; x < n; x += 3, out += 4) {
      out[0] = static_cast<std::uint8_t>(sums[x + 2] >> 24);
      out[1] = static_cast<std::uint8_t>(sums[x + 1] >> 24);
      out[2] = static_cast<std::uint8_t>(sums[x] >> 24);
      out[3] = 0xFF;
    }
  }
}

}  // namespace kx::report::raster
