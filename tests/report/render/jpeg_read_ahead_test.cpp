// Reading a JPEG ahead on a thread of its own: the rows are the very rows of
// the plain stream, however the reader asks for them, and a stream left early
// (closed, reopened, destroyed) neither hangs nor leaks its thread's work.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "report/render/jpeg_picture.h"
#include "report/render/qt_view_painter.h"
#include "tests/report/render/artwork.h"

namespace kx::report::render {
namespace {

std::string Jpeg(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return std::string(data.constData(), std::size_t(data.size()));
}

// Every row differs from its neighbours, so a row out of place shows.
std::string StripedJpeg(QSize size) {
  QImage image = testing::MakeArtwork(size).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < size.height(); y += 3) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = qRgb((y * 7) & 0xFF, (x + y) & 0xFF, (y * 13) & 0xFF);
  }
  return Jpeg(image);
}

// Sets the process-wide switch for one test and puts it back.
class ReadAheadOn {
 public:
  ReadAheadOn() : was_(PictureReadAhead()) { SetPictureReadAhead(true); }
  ~ReadAheadOn() { SetPictureReadAhead(was_); }
  ReadAheadOn(const ReadAheadOn&) = delete;
  ReadAheadOn& operator=(const ReadAheadOn&) = delete;

 private:
  bool was_;
};

struct AheadCase {
  const char* label;
  QSize from;
  QSize to;
  QImage::Format format;
  int chunk;  // rows asked for at a time
};

class JpegReadAheadTest : public ::testing::TestWithParam<AheadCase> {};

TEST_P(JpegReadAheadTest, SameRowsAsThePlainStream) {
  const AheadCase& c = GetParam();
  const std::string bytes = StripedJpeg(c.from);
  JpegRowStream plain;
  const QImage want = DecodeJpegPicture(bytes, c.to, c.format, plain);
  ASSERT_FALSE(want.isNull());

  JpegRowStream stream;
  ASSERT_TRUE(stream.Open(bytes, c.to, c.format));
  ASSERT_TRUE(stream.ReadAhead());
  EXPECT_FALSE(stream.ReadAhead());  // one thread per stream
  QImage got(c.to, c.format);
  for (int top = 0; top < c.to.height(); top += c.chunk) {
    const int rows = std::min(c.chunk, c.to.height() - top);
    ASSERT_TRUE(stream.Read(got.scanLine(top), got.bytesPerLine(), rows)) << "row " << top;
  }
  EXPECT_FALSE(stream.is_open());  // closed itself after the last row
  const std::size_t row_bytes = std::size_t(c.to.width()) * std::size_t(got.depth() / 8);
  for (int y = 0; y < c.to.height(); ++y) {
    ASSERT_EQ(std::memcmp(got.constScanLine(y), want.constScanLine(y), row_bytes), 0) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegReadAheadTest,
    ::testing::Values(AheadCase{"reduced_in_bands", {600, 450}, {574, 430}, QImage::Format_RGB888, 32},
                      AheadCase{"reduced_row_by_row", {600, 450}, {574, 430}, QImage::Format_RGB32, 1},
                      // More rows at once than the thread may hold ahead of the reader.
                      AheadCase{"reduced_all_at_once", {600, 450}, {290, 201}, QImage::Format_RGB888, 1000},
                      AheadCase{"decoder_alone", {400, 300}, {200, 150}, QImage::Format_RGB32, 7}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(JpegReadAheadTest, LeftEarlyTheStreamStopsItsThread) {
  const std::string first = StripedJpeg(QSize(640, 480));
  const std::string second = StripedJpeg(QSize(320, 240));
  JpegRowStream plain;
  const QImage want = DecodeJpegPicture(second, QSize(300, 200), QImage::Format_RGB888, plain);
  ASSERT_FALSE(want.isNull());

  JpegRowStream stream;
  std::vector<std::uint8_t> row(640 * 4);
  // The thread fills what it may hold ahead and waits for a reader that never comes.
  ASSERT_TRUE(stream.Open(first, QSize(600, 450), QImage::Format_RGB888));
  ASSERT_TRUE(stream.ReadAhead());
  ASSERT_TRUE(stream.Read(row.data(), 0, 1));
  stream.Close();
  EXPECT_FALSE(stream.is_open());
  EXPECT_FALSE(stream.Read(row.data(), 0, 1));

  // Opened again on other bytes, mid-way through the first: the new picture's rows.
  ASSERT_TRUE(stream.Open(first, QSize(600, 450), QImage::Format_RGB888));
  ASSERT_TRUE(stream.ReadAhead());
  ASSERT_TRUE(stream.Open(second, QSize(300, 200), QImage::Format_RGB888));
  ASSERT_TRUE(stream.ReadAhead());
  QImage got(300, 200, QImage::Format_RGB888);
  ASSERT_TRUE(stream.Read(got.bits(), got.bytesPerLine(), 200));
  for (int y = 0; y < 200; ++y) ASSERT_EQ(std::memcmp(got.constScanLine(y), want.constScanLine(y), 900), 0);

  // Destroyed while its thread runs.
  auto dropped = std::make_unique<JpegRowStream>();
  ASSERT_TRUE(dropped->Open(first, QSize(600, 450), QImage::Format_RGB32));
  ASSERT_TRUE(dropped->ReadAhead());
  dropped.reset();
}

TEST(JpegReadAheadTest, BandsPaintedWithReadingAheadMatchTheWholePicture) {
  ReadAheadOn ahead;
  PictureView view;
  view.picture = std::make_shared<const std::string>(StripedJpeg(QSize(900, 675)));
  view.left = view.abs_left = 3;
  view.top = view.abs_top = 4;
  view.width = 300;
  view.height = 200;
  view.stretched = true;
  view.keep_aspect_ratio = true;
  const double scale = 3;
  const int width = 915, height = 640;

  QImage whole(width, height, QImage::Format_RGB888);
  whole.fill(Qt::white);
  {
    QPainter painter(&whole);
    QtViewPainter reference;
    reference.PaintView(painter, view, scale);
  }
  QtViewPainter views;
  std::vector<std::uint8_t> band(std::size_t(whole.bytesPerLine()) * 32);
  for (int top = 0; top < height; top += 32) {
    const int rows = std::min(32, height - top);
    std::fill(band.begin(), band.end(), 0xFF);
    RgbBitmap bitmap{width, rows, static_cast<int>(whole.bytesPerLine()), band.data()};
    views.Draw(view, bitmap, scale, scale, 0, -top);
    for (int y = 0; y < rows; ++y) {
      ASSERT_EQ(std::memcmp(band.data() + std::size_t(y) * std::size_t(whole.bytesPerLine()),
                            whole.constScanLine(top + y), std::size_t(width) * 3),
                0)
          << "row " << top + y;
    }
  }
  EXPECT_EQ(views.picture_cache().decodes(), 1u);
}

}  // namespace
}  // namespace kx::report::render
