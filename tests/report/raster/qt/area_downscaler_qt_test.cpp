// The area reducer against Qt's own area-averaging scaler, whose pixels it
// stands in for: the same bytes for every kind of size, with both its loops.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "report/raster/area_downscaler.h"

namespace kx::report::raster {
namespace {

using Kernel = AreaDownscaler::Kernel;

// Fills each RGB888 scanline with the top byte of successive mt19937 draws, so the same seed gives
// the same picture; only width * 3 bytes per line are written, which leaves any scanline padding
// alone.
QImage Noise(int width, int height, std::uint32_t seed) {
  QImage image(width, height, QImage::Format_RGB888);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* line = image.scanLine(y);
    for (int i = 0; i < width * 3; ++i) line[i] = static_cast<std::uint8_t>(random() >> 24);
  }
  return image;
}

// Qt's area-averaging scaler itself. QImage::scaled() goes to it only when an
// axis shrinks to less than half; otherwise it draws with bilinear filtering,
// whose pixels differ. Qt's JPEG reader, whose pixels the picture road keeps,
// uses the area averaging for every reduction.
class SmoothScaler : public QImage {
 public:
  // Derives from QImage only to reach its smoothScaled member, which the public scaled() does not
  // always go to.
  explicit SmoothScaler(const QImage& image) : QImage(image) {}
  QImage Scaled(QSize to) const { return smoothScaled(to.width(), to.height()); }
};

// The reducer driven as the JPEG stream drives it, into an image of `format`.
QImage Reduce(const QImage& source, QSize to, QImage::Format format, Kernel kernel) {
  // Source rows are reduced in order, each once, into a ring of max_rows() slots, where slot(r)
  // picks row r % ring. Before output row y is composed, every row up to last_row(y) is in. The
  // source is RGB888, so ReduceRow is told 3 bytes a pixel and reads each scanline in place. With
  // to.width() 101, a slot holds 303 sums.
  const AreaDownscaler scaler(source.width(), source.height(), to.width(), to.height(), kernel);
  const std::size_t reduced_row = std::size_t(to.width()) * 3;
  const auto ring = static_cast<std::size_t>(scaler.max_rows());
  std::vector<std::uint32_t> reduced(reduced_row * ring);
  auto slot = [&](int r) { return reduced.data() + std::size_t(r) % ring * reduced_row; };
  QImage out(to, format);
  // RGB888 takes 3 bytes a pixel; any other format, which this test only passes as RGB32, takes 4.
  const int out_bytes = format == QImage::Format_RGB888 ? 3 : 4;
  int decoded = 0;
  for (int y = 0; y < to.height(); ++y) {
    for (; decoded <= scaler.last_row(y); ++decoded) scaler.ReduceRow(source.constScanLine(decoded), 3, slot(decoded));
    scaler.ComposeRow(y, slot, out.scanLine(y), out_bytes);
  }
  return out;
}

struct SizeCase {
  const char* label;
  QSize from;
  QSize to;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }

class AreaDownscalerQtTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AreaDownscalerQtTest, SameBytesAsQtsAreaAveraging) {
  const SizeCase& c = GetParam();
  const QImage source = Noise(c.from.width(), c.from.height(), std::uint32_t(c.from.width() * 17 + c.to.width()));
  const QImage scaled = SmoothScaler(source).Scaled(c.to);
  // scaled() uses the area averaging only when an axis shrinks below half, so only then is it
  // checked against smoothScaled. lopsided_across, 300 to 37 wide, is checked because 74 < 300;
  // exactly_two, 64 to 32, is not, because 64 is not below 64.
  if (c.to.width() * 2 < c.from.width() || c.to.height() * 2 < c.from.height()) {
    EXPECT_EQ(source.scaled(c.to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
              scaled.convertToFormat(QImage::Format_RGB888));
  }
  for (const auto format : {QImage::Format_RGB888, QImage::Format_RGB32}) {
    const QImage want = scaled.convertToFormat(format);
    ASSERT_EQ(want.size(), c.to);
    // Bytes a row holds, from the format's depth: 101 pixels take 303 bytes in RGB888 and 404 in
    // RGB32. Comparing only these leaves scanline padding out.
    const auto row_bytes = std::size_t(c.to.width()) * std::size_t(want.depth() / 8);
    for (const Kernel kernel : {Kernel::kFastest, Kernel::kPortable}) {
      SCOPED_TRACE(std::string(kernel == Kernel::kFastest ? "fastest" : "portable") + " loops, " +
                   (format == QImage::Format_RGB888 ? "RGB888" : "RGB32"));
      const QImage got = Reduce(source, c.to, format, kernel);
      for (int y = 0; y < c.to.height(); ++y) {
        const std::uint8_t* g = got.constScanLine(y);
        const std::uint8_t* w = want.constScanLine(y);
        // Offset of the first differing byte, equal to row_bytes when the whole row matches; the
        // first bad row stops the test.
        const auto at = std::size_t(std::mismatch(g, g + row_bytes, w).first - g);
        ASSERT_EQ(at, row_bytes) << "row " << y << ", byte " << at << ": " << int{g[at]} << " instead of "
                                 << int{w[at]};
      }
    }
  }
}

// Each case is named after its label; the last keeps the print certificate's widths but only 90
// rows.
INSTANTIATE_TEST_SUITE_P(Sizes, AreaDownscalerQtTest,
                         ::testing::Values(SizeCase{"tiny", {2, 2}, {1, 1}},                     //
                                           SizeCase{"odd", {333, 127}, {101, 53}},               //
                                           SizeCase{"one_wide", {97, 40}, {1, 39}},              //
                                           SizeCase{"one_tall", {50, 9}, {49, 1}},               //
                                           SizeCase{"just_below_one", {1001, 23}, {1000, 22}},   //
                                           SizeCase{"just_below_two", {399, 41}, {200, 21}},     //
                                           SizeCase{"exactly_two", {64, 32}, {32, 16}},          //
                                           SizeCase{"lopsided_across", {300, 20}, {37, 19}},     //
                                           SizeCase{"lopsided_down", {40, 300}, {39, 29}},       //
                                           SizeCase{"by_a_hundred", {900, 700}, {9, 7}},         //
                                           SizeCase{"print_certificate_rows", {3000, 90}, {2872, 86}}),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

}  // namespace
}  // namespace kx::report::raster
