#include "report/raster/area_downscaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KX_AREA_AVX2 1
// Compiled for AVX2 whatever the build's target; called only where the
// processor has it.
#define KX_AVX2 __attribute__((target("avx2")))
#endif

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

#ifdef KX_AREA_AVX2

bool HasAvx2() { return __builtin_cpu_supports("avx2") != 0; }

KX_AVX2 inline __m256i Load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// Two 16-byte windows of a row, one in each half of the register, as the
// in-half byte shuffles want them.
KX_AVX2 inline __m256i Windows(const std::uint8_t* row, const std::uint32_t* at) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at[0]));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at[1]));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Sums of the leading 8 * count values of a reduced row. The multiply-adds
// take bytes as 16-bit numbers and weights below 1 << 15, and every product
// and pair sum stays under 1 << 23: exactly the portable integer sums.
KX_AVX2 void ReduceBlocksAvx2(const std::uint8_t* row, const void* blocks, const std::uint32_t* windows,
                              std::size_t count, std::uint32_t* sums) {
  const auto* block = static_cast<const std::uint8_t*>(blocks);
  for (std::size_t k = 0; k < count; ++k, block += 128, windows += 2, sums += 8) {
    const __m256i source = Windows(row, windows);
    const __m256i pair = _mm256_madd_epi16(_mm256_shuffle_epi8(source, Load32(block)), Load32(block + 64));
    const __m256i third = _mm256_madd_epi16(_mm256_shuffle_epi8(source, Load32(block + 32)), Load32(block + 96));
    // Only the top ten bits of each sum's fraction take part in the second pass.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), _mm256_srli_epi32(_mm256_add_epi32(pair, third), 4));
  }
}

// Eight output values from two or three reduced rows. The 32-bit lanes wrap
// as the portable sums do, and those never pass 32 bits.
template <int kTaps>
KX_AVX2 inline __m256i EightValues(const std::uint32_t* a, const std::uint32_t* b, const std::uint32_t* c, __m256i wa,
                                   __m256i wb, __m256i wc) {
  __m256i v = _mm256_add_epi32(_mm256_mullo_epi32(Load32(a), wa), _mm256_mullo_epi32(Load32(b), wb));
  if constexpr (kTaps == 3) v = _mm256_add_epi32(v, _mm256_mullo_epi32(Load32(c), wc));
  return _mm256_srli_epi32(v, 24);
}

// ComposeFew's R, G, B bytes, 32 at a time. The values are below 256, so
// the saturating packs keep them; the packs work in halves, and a dword
// permutation puts the four 8-byte runs back in order.
template <int kTaps>
KX_AVX2 void ComposeFewAvx2(const std::uint32_t* a, const std::uint32_t* b, const std::uint32_t* c, std::uint32_t wa,
                            std::uint32_t wb, std::uint32_t wc, std::size_t n, std::uint8_t* out) {
  const __m256i va = _mm256_set1_epi32(static_cast<int>(wa));
  const __m256i vb = _mm256_set1_epi32(static_cast<int>(wb));
  const __m256i vc = _mm256_set1_epi32(static_cast<int>(wc));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v0 = EightValues<kTaps>(a + i, b + i, c + i, va, vb, vc);
    const __m256i v1 = EightValues<kTaps>(a + i + 8, b + i + 8, c + i + 8, va, vb, vc);
    const __m256i v2 = EightValues<kTaps>(a + i + 16, b + i + 16, c + i + 16, va, vb, vc);
    const __m256i v3 = EightValues<kTaps>(a + i + 24, b + i + 24, c + i + 24, va, vb, vc);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v0, v1), _mm256_packus_epi32(v2, v3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(bytes, order));
  }
  for (; i < n; ++i) {
    std::uint32_t v = a[i] * wa + b[i] * wb;
    if constexpr (kTaps == 3) v += c[i] * wc;
    out[i] = static_cast<std::uint8_t>(v >> 24);
  }
}

// R, G, B bytes into B, G, R, 0xFF pixels, eight at a time from two 12-byte
// runs (each read as 16 bytes, so the loop stops 4 bytes short of the end).
KX_AVX2 void RgbToBgrxAvx2(const std::uint8_t* rgb, std::size_t pixels, std::uint8_t* out) {
  const __m256i pick = _mm256_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128,  //
                                        2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const std::uint32_t runs[2] = {0, 12};
  std::size_t x = 0;
  for (; (x + 8) * 3 + 4 <= pixels * 3; x += 8) {
    const __m256i source = Windows(rgb + x * 3, runs);
    const __m256i pixel = _mm256_or_si256(_mm256_shuffle_epi8(source, pick), alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4), pixel);
  }
  for (; x < pixels; ++x) {
    out[x * 4] = rgb[x * 3 + 2];
    out[x * 4 + 1] = rgb[x * 3 + 1];
    out[x * 4 + 2] = rgb[x * 3];
    out[x * 4 + 3] = 0xFF;
  }
}

#endif  // KX_AREA_AVX2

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

AreaDownscaler::AreaDownscaler(int from_width, int from_height, int to_width, int to_height, Kernel kernel)
    : to_width_(to_width),
      to_height_(to_height),
      sums_(std::size_t(to_width) * 3),
      columns_(Spans(from_width, to_width)),
      rows_(Spans(from_height, to_height)) {
#ifdef KX_AREA_AVX2
  avx2_ = kernel == Kernel::kFastest && HasAvx2();
#else
  static_cast<void>(kernel);
#endif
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
  if (avx2_) {
    bytes_.resize(sums_.size());
    if (few) PlanTapBlocks(from_width);
  }
}

// Blocks for the leading sums whose source bytes lie in 16-byte windows
// inside the row. A reduction by two or less always fits (four sums reach
// at most two output pixels, so 15 bytes); only the row's end is left to the
// portable loop.
void AreaDownscaler::PlanTapBlocks(int from_width) {
  const std::size_t row_bytes = std::size_t(from_width) * 3;
  const std::size_t n = sums_.size();
  // Sized once: grown by doubling, the table would touch twice its memory.
  blocks_.reserve(n / 8);
  windows_.reserve(n / 8 * 2);
  for (std::size_t first = 0; first + 8 <= n; first += 8) {
    TapBlock block{};
    std::uint32_t window[2] = {};
    bool fits = true;
    for (std::size_t half = 0; half < 2; ++half) {
      const std::size_t lead = first + half * 4;
      window[half] = taps_[lead / 3].at[0] + static_cast<std::uint32_t>(lead % 3);
      fits = fits && window[half] + 16 <= row_bytes;
      for (std::size_t j = 0; j < 4; ++j) {
        const std::size_t value = lead + j;
        const Taps& t = taps_[value / 3];
        auto pick = [&](int k) {
          const std::uint32_t at = t.at[k] + static_cast<std::uint32_t>(value % 3) - window[half];
          fits = fits && at < 16;
          return static_cast<std::uint8_t>(at & 15);
        };
        constexpr std::uint8_t kZero = 0x80;  // a shuffle index that gives 0
        const std::size_t byte = half * 16 + j * 4;
        const std::size_t lane = half * 8 + j * 2;
        block.pair_pick[byte] = pick(0);
        block.pair_pick[byte + 1] = kZero;
        block.pair_pick[byte + 2] = pick(1);
        block.pair_pick[byte + 3] = kZero;
        block.third_pick[byte] = t.weight[2] != 0 ? pick(2) : kZero;
        std::fill_n(block.third_pick + byte + 1, 3, kZero);
        block.pair_weight[lane] = static_cast<std::int16_t>(t.weight[0]);
        block.pair_weight[lane + 1] = static_cast<std::int16_t>(t.weight[1]);
        block.third_weight[lane] = static_cast<std::int16_t>(t.weight[2]);
      }
    }
    if (!fits) break;
    blocks_.push_back(block);
    windows_.insert(windows_.end(), window, window + 2);
  }
}

void AreaDownscaler::ReduceRow(const std::uint8_t* row, int pixel_bytes, std::uint32_t* sums) const {
  if (pixel_bytes != 3 || taps_.empty()) return ReduceManyTaps(row, pixel_bytes, sums);
  std::size_t done = 0;
#ifdef KX_AREA_AVX2
  if (!blocks_.empty()) {
    // The vector loop reads a block as four 32-byte rows in this order.
    static_assert(offsetof(TapBlock, third_pick) == 32 && offsetof(TapBlock, pair_weight) == 64 &&
                  offsetof(TapBlock, third_weight) == 96 && sizeof(TapBlock) == 128);
    ReduceBlocksAvx2(row, blocks_.data(), windows_.data(), blocks_.size(), sums);
    done = blocks_.size() * 8;
  }
#endif
  ReduceFewTaps(row, done, sums);
}

// The sums from value `from` on, with up to three taps a column.
void AreaDownscaler::ReduceFewTaps(const std::uint8_t* row, std::size_t from, std::uint32_t* sums) const {
  auto sum = [row](const Taps& t, std::size_t c) {
    const std::uint32_t v = row[t.at[0] + c] * t.weight[0] + row[t.at[1] + c] * t.weight[1] +
                            row[t.at[2] + c] * t.weight[2];
    return v >> 4;  // only the top ten bits of the fraction take part in the second pass
  };
  const std::size_t n = sums_.size();
  std::size_t i = from;
  for (; i % 3 != 0 && i < n; ++i) sums[i] = sum(taps_[i / 3], i % 3);
  sums += i;
  for (auto t = taps_.begin() + std::ptrdiff_t(i / 3); t != taps_.end(); ++t, sums += 3) {
    sums[0] = sum(*t, 0);
    sums[1] = sum(*t, 1);
    sums[2] = sum(*t, 2);
  }
}

void AreaDownscaler::ReduceManyTaps(const std::uint8_t* row, int pixel_bytes, std::uint32_t* sums) const {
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
#ifdef KX_AREA_AVX2
  if (avx2_ && (count == 2 || count == 3)) {
    std::uint8_t* rgb = pixel_bytes == 3 ? out : bytes_.data();
    if (count == 2) {
      ComposeFewAvx2<2>(rows[0], rows[1], rows[1], w.start, w.end, 0, n, rgb);  // the third row unread
    } else {
      ComposeFewAvx2<3>(rows[0], rows[1], rows[2], w.start, w.step, w.end, n, rgb);
    }
    if (pixel_bytes == 4) RgbToBgrxAvx2(rgb, std::size_t(to_width_), out);
    return;
  }
#endif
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
