// The one picture source both painters draw from: pictures told apart by the
// identity of their bytes, boxes snapped alike on both roads, a picture streamed the
// first time and kept whole when it comes again.

#include "report/raster/picture_source.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <QRectF>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "report/raster/raster_view_painter.h"
#include "report/render/picture_cache.h"
#include "report/render/qt_view_painter.h"
#include "report/render/view_paint.h"
#include "tests/report/render/artwork.h"
#include "tests/support/case_name.h"

namespace kx::report::raster {
namespace {

using render::testing::Encode;
using render::testing::MakeArtwork;
using Status = PictureSource::Status;

std::shared_ptr<const std::string> Jpeg(int width, int height) {
  return std::make_shared<const std::string>(Encode(MakeArtwork(QSize(width, height)), "jpeg"));
}

TEST(PictureIdTest, TheBytesIdentityNotTheirContent) {
  auto bytes = Jpeg(40, 30);
  const PictureId id(bytes);
  auto copy = bytes;  // what a copied view holds
  EXPECT_TRUE(id.Is(bytes));
  EXPECT_TRUE(id.Is(copy));
  EXPECT_FALSE(id.Is(std::make_shared<const std::string>(*bytes)));  // equal bytes, another picture
  EXPECT_FALSE(id.Is(nullptr));
  EXPECT_FALSE(PictureId().Is(bytes));
  EXPECT_FALSE(PictureId().Is(nullptr));
  const std::string* address = bytes.get();
  bytes.reset();
  EXPECT_FALSE(id.expired());  // still held by the copy
  copy.reset();
  EXPECT_TRUE(id.expired());
  // New bytes at the old address are not that picture.
  const std::shared_ptr<const std::string> reused(std::shared_ptr<const std::string>(), address);
  EXPECT_FALSE(id.Is(reused));
}

struct SnapCase {
  const char* name;
  double left, top, width, height;
};

class SnapTest : public ::testing::TestWithParam<SnapCase> {};

// Both roads round a box's edges one by one; rounding the size instead would differ
// on each of these.
TEST_P(SnapTest, BothRoadsSnapAlike) {
  const SnapCase& c = GetParam();
  const PixelRect raster = Snap(c.left, c.top, c.width, c.height);
  const QRect qt = render::SnapRect(QRectF(c.left, c.top, c.width, c.height));
  EXPECT_EQ(qt.left(), raster.left);
  EXPECT_EQ(qt.top(), raster.top);
  EXPECT_EQ(qt.width(), raster.width());
  EXPECT_EQ(qt.height(), raster.height());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SnapTest,
    ::testing::Values(SnapCase{"Halves", 0.5, 1.5, 2.5, 0.5},
                      SnapCase{"NegativeHalves", -0.5, -1.5, 1.0, 2.0},
                      SnapCase{"JustBelowAHalf", 0.49999999999999994, 2.4999999999999996, 3.0000000000000004, 1.0},
                      SnapCase{"EdgesRoundApartSizeDoesNot", 10.4, 3.4, 0.2, 0.2},
                      SnapCase{"SizeRoundsUpEdgesDoNot", 0.3, 0.3, 0.6, 1.6},
                      SnapCase{"ThinnerThanAPixel", 5.49, 5.51, 0.02, 0.01},
                      SnapCase{"Reversed", 20.2, 10.7, -5.6, -0.4},
                      SnapCase{"FarOut", 1048576.5, -1048576.5, 0.5, 1048577.25}),
    kx::test::CaseName());

// The painters on fractional boxes and offsets: the raster road gives the Qt road's bytes.
TEST(PaintedSnapTest, BothPaintersGiveTheSamePixelsOnFractionalBoxes) {
  struct Box {
    double left, top, width, height, offset_x, offset_y;
  };
  const Box boxes[] = {{1.5, 0.5, 20.5, 10.5, -0.5, 0.5},     {2.4999999, 3.5000001, 17.3, 9.7, 0.25, -0.75},
                       {0.3, 0.3, 24.6, 16.6, 0, 0},          {5.49, 5.51, 30.02, 20.01, -1.5, -2.5},
                       {-3.5, -2.5, 40.25, 30.75, 0.5, 0.5}, {0.5, 1.5, 2.5, 0.5, -0.5, -0.5}};
  for (const Box& box : boxes) {
    for (const bool with_picture : {false, true}) {
      SCOPED_TRACE(::testing::Message() << box.left << "," << box.top << " " << box.width << "x" << box.height
                                      << (with_picture ? " picture" : " fill"));
      PictureView view;
      view.name = "Tricky";
      view.abs_left = box.left;
      view.abs_top = box.top;
      view.width = box.width;
      view.height = box.height;
      view.color = kClLime;
      view.center = true;
      if (with_picture) view.picture = Jpeg(30, 20);
      std::vector<std::vector<std::uint8_t>> painted;
      render::QtViewPainter qt;
      RasterViewPainter raster;
      for (ViewPainter* painter : std::vector<ViewPainter*>{&qt, &raster}) {
        std::vector<std::uint8_t> pixels(64 * 3 * 48, 0xFF);
        RgbBitmap bitmap{64, 48, 64 * 3, pixels.data()};
        painter->Draw(view, bitmap, 1.5, 1.5, box.offset_x, box.offset_y, FramePainting::kLeftOut);
        painted.push_back(pixels);
      }
      EXPECT_TRUE(painted[0] == painted[1]);
      EXPECT_LT(std::count(painted[0].begin(), painted[0].end(), 0xFF), std::ptrdiff_t(painted[0].size()));
    }
  }
}

// Rows of the whole picture, each row's pixels without the stride's padding.
std::vector<std::uint8_t> AllRows(PictureSource& source, const std::shared_ptr<const std::string>& bytes,
                                  PixelSize size, int band) {
  std::vector<std::uint8_t> all;
  for (int top = 0; top < size.height; top += band) {
    const int count = std::min(band, size.height - top);
    const PictureSource::Rows rows = source.Read(bytes, size, PixelFormat::kRgb888, top, count);
    EXPECT_EQ(rows.status, Status::kOk);
    if (rows.status != Status::kOk) return {};
    for (int y = 0; y < count; ++y) {
      const std::uint8_t* row = rows.first + std::ptrdiff_t(y) * rows.stride;
      all.insert(all.end(), row, row + 3 * size.width);
    }
  }
  return all;
}

TEST(PictureSourceTest, StreamedFirstThenKeptWholeWhenRepeated) {
  const auto bytes = Jpeg(300, 200);
  const PixelSize size{120, 80};
  PictureSource source(1);
  const std::vector<std::uint8_t> streamed = AllRows(source, bytes, size, 16);
  EXPECT_EQ(source.decodes(), 1u);
  // The next document asks again from the top: decoded whole and kept.
  EXPECT_EQ(AllRows(source, bytes, size, 7), streamed);
  EXPECT_EQ(source.decodes(), 2u);
  const PictureSource::Whole kept = source.Decoded(bytes, size, PixelFormat::kRgb888);
  ASSERT_EQ(kept.status, Status::kOk);
  EXPECT_EQ(kept.pixels->stride % 4, 0);
  // And from then on taken from what is kept, for a copy of the view too.
  const std::shared_ptr<const std::string> copy = bytes;
  EXPECT_EQ(AllRows(source, copy, size, 33), streamed);
  EXPECT_EQ(source.Decoded(copy, size, PixelFormat::kRgb888).pixels, kept.pixels);
  EXPECT_EQ(source.decodes(), 2u);
  // Equal bytes elsewhere are another picture, streamed anew.
  EXPECT_EQ(AllRows(source, std::make_shared<const std::string>(*bytes), size, 16), streamed);
  EXPECT_EQ(source.decodes(), 3u);
  // Asking whether rows can be had streams nothing once the picture is known.
  EXPECT_EQ(source.Read(bytes, size, PixelFormat::kRgb888, 10, 0).status, Status::kOk);
  EXPECT_EQ(source.decodes(), 3u);
}

TEST(PictureSourceTest, PicturesItDoesNotTakeGoToAnotherRoad) {
  PictureSource source;
  const auto png = std::make_shared<const std::string>(Encode(MakeArtwork(QSize(40, 30)), "png"));
  auto cut = std::make_shared<std::string>(*Jpeg(40, 30));
  cut->resize(cut->size() - 40);
  const std::shared_ptr<const std::string> truncated = cut;
  const auto jpeg = Jpeg(40, 30);
  for (const auto& bytes : {png, truncated}) {
    EXPECT_EQ(source.Read(bytes, {20, 15}, PixelFormat::kRgb888, 0, 1).status, Status::kNotTaken);
    EXPECT_EQ(source.Decoded(bytes, {20, 15}, PixelFormat::kRgb888).status, Status::kNotTaken);
  }
  // One side enlarged, the other reduced.
  EXPECT_EQ(source.Read(jpeg, {80, 15}, PixelFormat::kRgb888, 0, 1).status, Status::kNotTaken);
  EXPECT_EQ(source.Read(nullptr, {20, 15}, PixelFormat::kRgb888, 0, 1).status, Status::kNotTaken);
  EXPECT_EQ(source.Read(jpeg, {20, 15}, PixelFormat::kRgb888, 10, 6).status, Status::kNotTaken);  // past the end
  EXPECT_EQ(source.decodes(), 0u);
}

// The Qt road's whole picture is the very picture the source keeps for the raster road.
TEST(PictureSourceTest, TheQtCacheDrawsTheSourcesPixels) {
  const auto bytes = Jpeg(300, 200);
  PictureSource source;
  render::PictureCache cache;
  for (const auto& [size, format, pixel_format] :
       {std::tuple{QSize(120, 80), QImage::Format_RGB888, PixelFormat::kRgb888},
        std::tuple{QSize(500, 350), QImage::Format_RGB32, PixelFormat::kRgb32}}) {
    const QImage image = cache.Scaled(bytes, size, format);
    const PictureSource::Whole whole = source.Decoded(bytes, {size.width(), size.height()}, pixel_format);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(whole.status, Status::kOk);
    ASSERT_EQ(image.bytesPerLine(), whole.pixels->stride);
    for (int y = 0; y < size.height(); ++y) {
      ASSERT_EQ(std::memcmp(image.constScanLine(y), whole.pixels->Row(y), std::size_t(whole.pixels->stride)), 0);
    }
  }
  // The image keeps its pixels alive after the cache let them go.
  const QImage kept = cache.Scaled(bytes, QSize(120, 80), QImage::Format_RGB888);
  const QImage copy = kept.copy();
  cache.Clear();
  EXPECT_EQ(kept, copy);
}

}  // namespace
}  // namespace kx::report::raster
