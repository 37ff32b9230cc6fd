// The area reducer against a plain per-pixel evaluation of smooth scaling's
// area averaging, for every kind of size the picture road meets, with both the
// vector and the portable loops: the bytes must be the same.

#include "report/raster/area_downscaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace kx::report::raster {
namespace {

using Kernel = AreaDownscaler::Kernel;

struct Picture {
  int width = 0;
  int height = 0;
  int pixel_bytes = 3;  // R, G, B first
  std::vector<std::uint8_t> bytes;
  std::uint8_t at(int x, int y, int channel) const {
    return bytes[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(pixel_bytes) +
                 std::size_t(channel)];
  }
};

Picture Noise(int width, int height, int pixel_bytes, std::uint32_t seed) {
  Picture p{width, height, pixel_bytes, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) *
                                                                  std::size_t(pixel_bytes))};
  std::mt19937 random(seed);
  for (auto& b : p.bytes) b = static_cast<std::uint8_t>(random() >> 24);
  return p;
}

// One axis of the averaging, written from its definition: output pixel i
// starts in source pixel (i * inc) >> 16 (16.16 fixed point); that pixel
// weighs the part of it the output covers, scaled to `cover`, the weight of a
// whole source pixel (the output's 1 << 14 shared out, rounded up); then each
// next pixel weighs `cover` while more than that is left, and the last one
// what is left. Reads past the last source pixel read the last one.
struct Axis {
  int from;
  std::int64_t inc;
  std::int64_t cover;
  Axis(int from_size, int to_size)
      : from(from_size),
        inc((std::int64_t{from_size} << 16) / to_size),
        cover(((std::int64_t{to_size} << 14) + from_size - 1) / from_size) {}

  template <typename Value>
  std::uint64_t Average(int i, Value value) const {
    const std::int64_t position = inc * i;
    int k = static_cast<int>(position >> 16);
    const std::int64_t first = ((0x10000 - (position & 0xffff)) * cover) >> 16;
    std::uint64_t sum = value(k) * std::uint64_t(first);
    std::int64_t left = (1 << 14) - first;
    for (; left > cover; left -= cover) sum += value(std::min(++k, from - 1)) * std::uint64_t(cover);
    sum += value(std::min(++k, from - 1)) * std::uint64_t(left);
    return sum;
  }
};

// The reduced picture as R, G, B (or B, G, R, 0xFF) bytes: across first, the
// sums cut to ten fraction bits; then down, cut to whole values.
std::vector<std::uint8_t> Reference(const Picture& p, int to_width, int to_height, int out_bytes) {
  const Axis across(p.width, to_width);
  const Axis down(p.height, to_height);
  std::vector<std::uint8_t> out(std::size_t(to_width) * std::size_t(to_height) * std::size_t(out_bytes));
  std::size_t o = 0;
  for (int y = 0; y < to_height; ++y) {
    for (int x = 0; x < to_width; ++x) {
      std::uint8_t rgb[3];
      for (int c = 0; c < 3; ++c) {
        const std::uint64_t v = down.Average(y, [&](int row) {
          return across.Average(x, [&](int column) { return std::uint64_t{p.at(column, row, c)}; }) >> 4;
        });
        rgb[c] = static_cast<std::uint8_t>(v >> 24);
      }
      if (out_bytes == 3) {
        out[o++] = rgb[0];
        out[o++] = rgb[1];
        out[o++] = rgb[2];
      } else {
        out[o++] = rgb[2];
        out[o++] = rgb[1];
        out[o++] = rgb[0];
        out[o++] = 0xFF;
      }
    }
  }
  return out;
}

// The reducer driven as the JPEG stream drives it: each source row reduced as
// it arrives into a ring of max_rows() slots, each output row composed as soon
// as its last source row is in.
std::vector<std::uint8_t> Reduce(const Picture& p, int to_width, int to_height, int out_bytes, Kernel kernel) {
  const AreaDownscaler scaler(p.width, p.height, to_width, to_height, kernel);
  const std::size_t reduced_row = std::size_t(to_width) * 3;
  const auto ring = static_cast<std::size_t>(scaler.max_rows());
  std::vector<std::uint32_t> reduced(reduced_row * ring);
  auto slot = [&](int r) { return reduced.data() + std::size_t(r) % ring * reduced_row; };
  const std::size_t out_row = std::size_t(to_width) * std::size_t(out_bytes);
  std::vector<std::uint8_t> out(out_row * std::size_t(to_height));
  const std::size_t source_row = std::size_t(p.width) * std::size_t(p.pixel_bytes);
  int decoded = 0;
  for (int y = 0; y < to_height; ++y) {
    for (; decoded <= scaler.last_row(y); ++decoded) {
      // A row of its own, so reads past its end show under the sanitizers.
      const std::vector<std::uint8_t> row(p.bytes.begin() + std::ptrdiff_t(std::size_t(decoded) * source_row),
                                          p.bytes.begin() + std::ptrdiff_t(std::size_t(decoded + 1) * source_row));
      scaler.ReduceRow(row.data(), p.pixel_bytes, slot(decoded));
    }
    scaler.ComposeRow(y, slot, out.data() + std::size_t(y) * out_row, out_bytes);
  }
  return out;
}

// The first differing pixel, or "" when the bytes are the same.
std::string FirstDifference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want, int width,
                            int out_bytes) {
  if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
  const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
  if (diff.first == got.end()) return "";
  const auto pixel = std::size_t(diff.first - got.begin()) / std::size_t(out_bytes);
  return "pixel (" + std::to_string(pixel % std::size_t(width)) + ", " + std::to_string(pixel / std::size_t(width)) +
         "): " + std::to_string(*diff.first) + " instead of " + std::to_string(*diff.second);
}

struct SizeCase {
  const char* label;
  int from_width, from_height, to_width, to_height;
  int source_bytes;  // 3 as the JPEG stream gives, or 4
  bool white;        // every byte 0xFF: the largest sums
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }

class AreaDownscalerTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AreaDownscalerTest, SameBytesAsThePlainAverage) {
  const SizeCase& c = GetParam();
  ASSERT_TRUE(AreaDownscaler::Applies(c.from_width, c.from_height, c.to_width, c.to_height));
  Picture p = Noise(c.from_width, c.from_height, c.source_bytes, std::uint32_t(c.from_width * 131 + c.to_height));
  if (c.white) std::fill(p.bytes.begin(), p.bytes.end(), std::uint8_t{0xFF});
  for (const int out_bytes : {3, 4}) {
    const auto want = Reference(p, c.to_width, c.to_height, out_bytes);
    for (const Kernel kernel : {Kernel::kFastest, Kernel::kPortable}) {
      SCOPED_TRACE(std::string(kernel == Kernel::kFastest ? "fastest" : "portable") + " loops, " +
                   std::to_string(out_bytes) + "-byte pixels");
      EXPECT_EQ(FirstDifference(Reduce(p, c.to_width, c.to_height, out_bytes, kernel), want, c.to_width, out_bytes),
                "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AreaDownscalerTest,
    ::testing::Values(SizeCase{"tiny", 2, 2, 1, 1, 3, false},                 //
                      SizeCase{"three_to_two", 3, 3, 2, 2, 3, false},         //
                      SizeCase{"odd", 333, 127, 101, 53, 3, false},           //
                      SizeCase{"one_wide", 97, 40, 1, 39, 3, false},          //
                      SizeCase{"one_tall", 50, 9, 49, 1, 3, false},           //
                      SizeCase{"one_pixel", 7, 5, 1, 1, 3, false},            //
                      SizeCase{"just_below_one", 1001, 23, 1000, 22, 3, false},  // the largest weight of all
                      SizeCase{"just_below_two", 399, 41, 200, 21, 3, false},  //
                      SizeCase{"exactly_two", 64, 32, 32, 16, 3, false},      //
                      SizeCase{"lopsided_across", 300, 20, 37, 19, 3, false},  // many columns, two rows
                      SizeCase{"lopsided_down", 40, 300, 39, 29, 3, false},    // two columns, many rows
                      SizeCase{"by_a_hundred", 900, 700, 9, 7, 3, false},      //
                      SizeCase{"four_byte_source", 301, 77, 211, 50, 4, false},  //
                      SizeCase{"white", 317, 61, 300, 59, 3, true},            //
                      SizeCase{"white_just_below_one", 2049, 9, 2048, 8, 3, true},
                      SizeCase{"screen_certificate", 1125, 844, 957, 718, 3, false},
                      SizeCase{"print_certificate", 3000, 2250, 2872, 2154, 3, false}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// Every width up to a few vector blocks, so the vector loop's last block and
// the portable loop's first sum meet at every place in a pixel.
TEST(AreaDownscalerTest, EveryNarrowWidth) {
  for (int from = 2; from <= 40; ++from) {
    const Picture p = Noise(from, 4, 3, std::uint32_t(from));
    for (int to = 1; to < from; ++to) {
      SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
      const auto want = Reference(p, to, 3, 3);
      ASSERT_EQ(FirstDifference(Reduce(p, to, 3, 3, Kernel::kFastest), want, to, 3), "");
      ASSERT_EQ(FirstDifference(Reduce(p, to, 3, 3, Kernel::kPortable), want, to, 3), "");
    }
  }
}

TEST(AreaDownscalerTest, VectorLoopsWhereTheProcessorHasThem) {
  EXPECT_FALSE(AreaDownscaler(10, 10, 9, 9, Kernel::kPortable).vectorised());
#if defined(__x86_64__)
  // Otherwise the tests above compare the portable loops with themselves.
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here: the vector loops are not tested";
  EXPECT_TRUE(AreaDownscaler(10, 10, 9, 9).vectorised());
#else
  EXPECT_FALSE(AreaDownscaler(10, 10, 9, 9).vectorised());
#endif
}

TEST(AreaDownscalerTest, OnlyRealReductions) {
  EXPECT_TRUE(AreaDownscaler::Applies(2, 2, 1, 1));
  EXPECT_TRUE(AreaDownscaler::Applies(32767, 32767, 1, 1));
  EXPECT_FALSE(AreaDownscaler::Applies(32768, 2, 1, 1));
  EXPECT_FALSE(AreaDownscaler::Applies(10, 10, 10, 9));  // not narrower
  EXPECT_FALSE(AreaDownscaler::Applies(10, 10, 9, 11));  // taller
  EXPECT_FALSE(AreaDownscaler::Applies(10, 10, 0, 5));
}

}  // namespace
}  // namespace kx::report::raster
