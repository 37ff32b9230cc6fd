// The streaming JPEG road against Qt's own reader: the same pixels, byte for
// byte, for every size and format the painter asks for; and the cases it leaves
// to the reader.

#include "report/render/jpeg_picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "report/render/picture_cache.h"
#include "report/render/qt_view_painter.h"
#include "tests/report/render/artwork.h"

namespace kx::report::render {
namespace {

// What the picture cache did before the streaming road: the reader asked for
// the size (its M/8 reduction, then smooth scaling), converted afterwards.
QImage ThroughQtReader(const std::string& bytes, QSize size, QImage::Format format) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setScaledSize(size);
  reader.setQuality(100);
  QImage image = reader.read();
  if (!image.isNull() && image.size() != size) {
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image.isNull() ? image : image.convertToFormat(format);
}

// Noise over a gradient, so that every weight of the averaging shows.
QImage Busy(QSize size, quint32 seed) {
  QImage image = testing::MakeArtwork(size).convertToFormat(QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      if (random.bounded(3) == 0) line[x] = random.generate() | 0xFF000000u;
    }
  }
  return image;
}

std::string Jpeg(const QImage& image, bool progressive, const QByteArray& subsampling = {}) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  if (!subsampling.isEmpty()) writer.setSubType(subsampling);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return std::string(data.constData(), std::size_t(data.size()));
}

void ExpectSamePixels(const QImage& got, const QImage& want) {
  ASSERT_FALSE(want.isNull());
  ASSERT_FALSE(got.isNull());
  ASSERT_EQ(got.size(), want.size());
  ASSERT_EQ(got.format(), want.format());
  const std::size_t row_bytes = std::size_t(got.width()) * std::size_t(got.depth() / 8);
  for (int y = 0; y < got.height(); ++y) {
    ASSERT_EQ(std::memcmp(got.constScanLine(y), want.constScanLine(y), row_bytes), 0) << "row " << y;
  }
}

struct SizeCase {
  const char* label;
  QSize from;
  QSize to;
  bool progressive;
};

class JpegPictureTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(JpegPictureTest, SamePixelsAsQtsReader) {
  const SizeCase& c = GetParam();
  const std::string bytes = Jpeg(Busy(c.from, quint32(c.from.width() * 7 + c.to.height())), c.progressive);
  EXPECT_EQ(JpegPictureSize(bytes), c.from);
  JpegRowStream scratch;
  for (const auto format : {QImage::Format_RGB888, QImage::Format_RGB32}) {
    SCOPED_TRACE(format == QImage::Format_RGB888 ? "RGB888" : "RGB32");
    const QImage got = DecodeJpegPicture(bytes, c.to, format, scratch);
    ExpectSamePixels(got, ThroughQtReader(bytes, c.to, format));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, JpegPictureTest,
    ::testing::Values(SizeCase{"same_size", {301, 203}, {301, 203}, false},
                      SizeCase{"slightly_smaller", {300, 225}, {287, 215}, false},   // no DCT reduction
                      SizeCase{"seven_eighths", {320, 240}, {271, 200}, false},      // 7/8 first
                      SizeCase{"three_eighths", {300, 225}, {96, 72}, false},        // the screen certificate's ratio
                      SizeCase{"exact_half", {400, 300}, {200, 150}, false},         // DCT alone
                      SizeCase{"almost_half_after_dct", {640, 480}, {81, 61}, false},  // 2/8, then by 1.98
                      SizeCase{"one_eighth_and_more", {640, 480}, {37, 29}, false},  // 1/8, then averaging
                      SizeCase{"odd_sides", {333, 127}, {101, 53}, false},
                      SizeCase{"to_one_row", {203, 150}, {149, 1}, false},
                      SizeCase{"to_one_pixel", {97, 89}, {1, 1}, false},
                      SizeCase{"squeezed_one_way", {300, 200}, {290, 31}, false},
                      SizeCase{"progressive", {300, 225}, {140, 101}, true},
                      // Enlargements: Qt's bilinear smooth scaling of the whole picture.
                      SizeCase{"report_example_enlarged", {600, 450}, {958, 718}, false},
                      SizeCase{"one_pixel_larger", {301, 203}, {302, 204}, false},
                      SizeCase{"wider_only", {120, 90}, {361, 90}, false},
                      SizeCase{"taller_only", {120, 90}, {120, 257}, false},
                      SizeCase{"far_larger", {17, 11}, {1000, 777}, false},
                      SizeCase{"from_one_pixel", {1, 1}, {9, 7}, false},
                      SizeCase{"from_one_row", {40, 1}, {97, 5}, false},
                      SizeCase{"progressive_enlarged", {64, 48}, {129, 97}, true}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

TEST(JpegPictureTest, CertificateArtworkAtItsDrawnSizes) {
  // Print-optimised (three pixels per report pixel) and on screen.
  const std::string bytes = testing::CertificateArtworkJpeg();
  JpegRowStream scratch;
  for (const QSize size : {QSize(2872, 2154), QSize(957, 718), QSize(958, 718)}) {
    SCOPED_TRACE(size.width());
    ExpectSamePixels(DecodeJpegPicture(bytes, size, QImage::Format_RGB888, scratch),
                     ThroughQtReader(bytes, size, QImage::Format_RGB888));
  }
}

TEST(JpegPictureTest, LeavesEnlargementsAndOtherKindsToTheReader) {
  JpegRowStream scratch;
  const QImage colour = Busy(QSize(64, 48), 1);
  const std::string jpeg = Jpeg(colour, false);
  // Larger on one axis and smaller on the other: Qt scales those with other
  // routines, so the reader stays in charge.
  EXPECT_TRUE(DecodeJpegPicture(jpeg, QSize(32, 96), QImage::Format_RGB888, scratch).isNull());
  EXPECT_TRUE(DecodeJpegPicture(jpeg, QSize(128, 24), QImage::Format_RGB888, scratch).isNull());
  // As wide as the DCT reduction leaves it (64 * 6/8 = 48) while shorter: Qt
  // takes another averaging routine for that, so the reader does it.
  EXPECT_TRUE(DecodeJpegPicture(jpeg, QSize(48, 1), QImage::Format_RGB888, scratch).isNull());
  // Grey JPEGs and formats the painter never asks for.
  const std::string grey = Jpeg(colour.convertToFormat(QImage::Format_Grayscale8), false);
  EXPECT_EQ(JpegPictureSize(grey), QSize(64, 48));
  EXPECT_TRUE(DecodeJpegPicture(grey, QSize(32, 24), QImage::Format_RGB888, scratch).isNull());
  EXPECT_TRUE(DecodeJpegPicture(jpeg, QSize(32, 24), QImage::Format_ARGB32, scratch).isNull());
  // Not a JPEG at all, or a damaged one.
  const std::string png = testing::Encode(colour, "png");
  EXPECT_TRUE(JpegPictureSize(png).isEmpty());
  EXPECT_TRUE(DecodeJpegPicture(png, QSize(32, 24), QImage::Format_RGB888, scratch).isNull());
  std::string damaged = jpeg;
  damaged.resize(20);
  EXPECT_TRUE(JpegPictureSize(damaged).isEmpty());
  EXPECT_TRUE(DecodeJpegPicture(damaged, QSize(32, 24), QImage::Format_RGB888, scratch).isNull());
}

TEST(JpegPictureTest, CacheGivesTheReadersPixelsOnEveryRoad) {
  // Through the cache, a reduction or an enlargement takes the streaming road,
  // a grey picture or a mixed size the reader's: all give what the reader gives.
  PictureCache cache;
  const QImage colour = Busy(QSize(64, 48), 2);
  const auto jpeg = std::make_shared<const std::string>(Jpeg(colour, false));
  const auto grey = std::make_shared<const std::string>(Jpeg(colour.convertToFormat(QImage::Format_Grayscale8), false));
  struct Ask {
    std::shared_ptr<const std::string> bytes;
    QSize size;
  };
  for (const Ask& ask : {Ask{jpeg, QSize(40, 30)}, Ask{jpeg, QSize(100, 70)}, Ask{jpeg, QSize(100, 30)},
                         Ask{grey, QSize(40, 30)}}) {
    SCOPED_TRACE(ask.size.width());
    EXPECT_EQ(cache.NaturalSize(ask.bytes), QSize(64, 48));
    ExpectSamePixels(cache.Scaled(ask.bytes, ask.size, QImage::Format_RGB888),
                     ThroughQtReader(*ask.bytes, ask.size, QImage::Format_RGB888));
  }
  EXPECT_EQ(cache.decodes(), 4u);
}

}  // namespace
}  // namespace kx::report::render

namespace kx::report::render {
namespace {

// The picture view drawn band by band (as the PDF writer draws it) against the
// same view drawn whole from the kept picture.
struct BandCase {
  const char* label;
  int band_rows;
  double top;  // the view's place in the bitmap, report pixels
};

class BandStreamTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandStreamTest, BandsGiveThePixelsOfTheWholePicture) {
  const BandCase& c = GetParam();
  const auto bytes = std::make_shared<const std::string>(Jpeg(Busy(QSize(900, 675), 5), false));
  PictureView view;
  view.picture = bytes;
  view.top = c.top;
  view.left = 3;
  view.width = 300;
  view.height = 200;
  view.stretched = true;
  view.keep_aspect_ratio = true;
  view.abs_left = view.left;
  view.abs_top = view.top;
  const double scale = 3;
  const int width = 915, height = int(std::lround((c.top + 215) * scale));

  QImage whole(width, height, QImage::Format_RGB888);
  whole.fill(Qt::white);
  {
    QPainter painter(&whole);
    QtViewPainter reference;
    reference.PaintView(painter, view, scale);
  }

  QtViewPainter views;
  for (int pass = 0; pass < 3; ++pass) {  // streamed, then decoded whole, then kept
    SCOPED_TRACE(pass);
    std::vector<std::uint8_t> band(std::size_t(whole.bytesPerLine()) * std::size_t(c.band_rows));
    for (int top = 0; top < height; top += c.band_rows) {
      const int rows = std::min(c.band_rows, height - top);
      std::fill(band.begin(), band.end(), 0xFF);
      RgbBitmap bitmap{width, rows, static_cast<int>(whole.bytesPerLine()), band.data()};
      views.Draw(view, bitmap, scale, scale, 0, -top, FramePainting::kLeftOut);
      for (int y = 0; y < rows; ++y) {
        ASSERT_EQ(std::memcmp(band.data() + std::size_t(y) * whole.bytesPerLine(), whole.constScanLine(top + y),
                              std::size_t(width) * 3),
                  0)
            << "row " << top + y;
      }
    }
  }
  EXPECT_EQ(views.picture_cache().decodes(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Bands, BandStreamTest,
                         ::testing::Values(BandCase{"rows_of_32", 32, 0}, BandCase{"rows_of_7_below_a_gap", 7, 13.4},
                                           BandCase{"one_row_at_a_time", 1, 2}, BandCase{"whole_bitmap", 4000, 5}),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

}  // namespace
}  // namespace kx::report::render
