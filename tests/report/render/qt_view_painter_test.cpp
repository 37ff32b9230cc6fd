// Views painted with QPainter: picture placement and scaling, the picture cache,
// fills, frames, memos and the bitmap the PDF writer hands over.

#include "report/render/qt_view_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/report/render/artwork.h"

namespace kx::report::render {
namespace {

using testing::Encode;

// A picture whose left half is red and right half blue.
std::shared_ptr<const std::string> HalvesPicture(int w, int h) {
  // PNG keeps the two colours exact, so probes never meet compression noise; for an odd width, w /
  // 2 rounds down and the red half is one column narrower. The temporary QPainter ends its
  // painting at the end of its statement, before the image is encoded.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QPainter(&image).fillRect(0, 0, w / 2, h, Qt::red);
  return std::make_shared<const std::string>(Encode(image, "png"));
}

QImage WhiteImage(int w, int h) {
  // RGB888 gives three bytes per pixel with no alpha, the layout the byte-wise comparisons below
  // (width * 3 per row) rely on.
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(Qt::white);
  return image;
}

enum class Px { kRed, kBlue, kWhite, kGreen, kOther };

// The thresholds are strict, so antialiased or blended edge pixels fall to kOther; probes must sit
// well inside a region. The lime fill used as the box colour classifies as kGreen.
Px Classify(QRgb c) {
  if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) return Px::kRed;
  if (qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60) return Px::kBlue;
  if (qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60) return Px::kGreen;
  if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) return Px::kWhite;
  return Px::kOther;
}

struct Probe {
  int x, y;
  Px expected;
};

struct PlacementCase {
  const char* label;
  bool stretched, keep_aspect_ratio, center;
  std::vector<Probe> probes;
};

class PicturePlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// The 100 x 100 box sits at (10, 10) in a 120 x 120 white image at scale 1, so pixels such as (5,
// 5) or (115, 60) lie outside it and must stay white; kGreen marks the box's fill where the
// picture leaves it uncovered.
TEST_P(PicturePlacementTest, DrawsWhereTheSettingsSay) {
  const auto& c = GetParam();
  PictureView view;
  view.picture = HalvesPicture(200, 100);
  view.abs_left = 10;
  view.abs_top = 10;
  view.width = 100;
  view.height = 100;
  view.stretched = c.stretched;
  view.keep_aspect_ratio = c.keep_aspect_ratio;
  view.center = c.center;
  view.color = kClLime;
  QImage image = WhiteImage(120, 120);
  QPainter painter(&image);
  QtViewPainter views;
  views.PaintView(painter, view, 1.0);
  painter.end();
  for (const Probe& p : c.probes) {
    EXPECT_EQ(Classify(image.pixel(p.x, p.y)), p.expected) << c.label << " at " << p.x << "," << p.y;
  }
}

// The name generator turns each label into the test name, so labels must stay unique and valid as
// identifiers. In "natural" the 200-wide picture starts at x 10 and the box ends at x 110, so only
// its red half (x 10..110) shows.
INSTANTIATE_TEST_SUITE_P(
    Settings, PicturePlacementTest,
    ::testing::Values(
        // 200 x 100 into 100 x 100 keeping the ratio: 100 x 50 at the top-left corner, fill below.
        PlacementCase{"aspect",
                      true,
                      true,
                      false,
                      {{35, 35, Px::kRed}, {85, 35, Px::kBlue}, {60, 85, Px::kGreen}, {5, 5, Px::kWhite}}},
        // Centred: 100 x 50 from y 35 to 85.
        PlacementCase{"centre",
                      true,
                      true,
                      true,
                      {{35, 20, Px::kGreen}, {35, 60, Px::kRed}, {85, 60, Px::kBlue}, {60, 100, Px::kGreen}}},
        // Not keeping the ratio: the whole box.
        PlacementCase{"fill", true, false, false, {{35, 100, Px::kRed}, {85, 100, Px::kBlue}, {85, 15, Px::kBlue}}},
        // Not stretched: natural size, clipped to the box: only the red half shows.
        PlacementCase{"natural", false, true, false, {{35, 60, Px::kRed}, {105, 60, Px::kRed}, {115, 60, Px::kWhite}}}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// 400 to 100 pixels is a factor of four, so each output pixel covers a 4 x 4 cell of eight black
// and eight white pixels and averages to about 128; high_quality is off, so this averaging must
// hold on the default path too.
TEST(QtViewPainterTest, DownscalingAveragesInsteadOfDroppingPixels) {
  // One-pixel checkerboard: averaging gives grey everywhere, dropping pixels black or white.
  QImage board(400, 400, QImage::Format_RGB32);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) board.setPixel(x, y, ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  }
  for (const char* format : {"png", "jpeg", "bmp"}) {
    SCOPED_TRACE(format);
    PictureView view;
    // The third argument is passed for each of the three formats; at 100 the JPEG keeps the
    // one-pixel checkerboard close enough for the grey test.
    view.picture = std::make_shared<const std::string>(Encode(board, format, 100));
    view.width = 100;
    view.height = 100;
    view.high_quality = false;
    QImage image = WhiteImage(100, 100);
    QPainter painter(&image);
    QtViewPainter views;
    views.PaintView(painter, view, 1.0);
    painter.end();
    // A 10 x 10 grid of samples from 5 to 86, away from the edges, each within 12 grey levels of
    // 128.
    for (int y = 5; y < 95; y += 9) {
      for (int x = 5; x < 95; x += 9) {
        const int g = qGray(image.pixel(x, y));
        ASSERT_NEAR(g, 128, 12) << x << "," << y;
      }
    }
  }
}

TEST(QtViewPainterTest, PictureScaledMatchesAReferenceScale) {
  // The certificate's picture drawn at three pixels per report pixel against
  // Qt's own smooth scaling of the fully decoded picture.
  const auto bytes = std::make_shared<const std::string>(testing::CertificateArtworkJpeg());
  PictureView view;
  view.picture = bytes;
  view.width = 3000;
  view.height = 718.11023622;
  QImage image = WhiteImage(2880, 2160);
  QPainter painter(&image);
  QtViewPainter views;
  views.PaintView(painter, view, 3.0);
  painter.end();

  const QSize drawn(2872, 2154);  // 3000 * 0.319163 * 3 = 2872.5 -> 2872 (from x 0), 718.11 * 3 -> 2154
  // The reference decodes the whole JPEG through Qt and scales it smoothly to the drawn size,
  // converted to RGB888 so its rows compare byte by byte with the painted image.
  QImage reference = QImage::fromData(QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size())))
                         .scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB888);
  double diff = 0;
  // Every third row of the drawn area is summed over all its bytes; 2154 / 3 gives exactly 718
  // sampled rows, the divisor used below, so the result is the mean absolute difference per
  // channel.
  for (int y = 0; y < drawn.height(); y += 3) {
    const uchar* a = image.constScanLine(y);
    const uchar* b = reference.constScanLine(y);
    for (int i = 0; i < drawn.width() * 3; ++i) diff += std::abs(int(a[i]) - int(b[i]));
  }
  diff /= (drawn.height() / 3.0) * drawn.width() * 3;
  EXPECT_LT(diff, 1.0);
  // Right of the drawn picture the box keeps its white fill.
  EXPECT_EQ(image.pixel(2875, 100), qRgb(255, 255, 255));
}

// decodes() counts how often the cache decoded the bytes, so each step checks whether a paint
// reused a kept scaled picture or decoded anew.
TEST(QtViewPainterTest, CacheKeepsTheScaledPictureForTheSameSize) {
  auto bytes = HalvesPicture(300, 150);
  PictureView view;
  view.picture = bytes;
  view.width = 100;
  view.height = 50;
  QtViewPainter views;
  // Each call paints into a fresh image; the painter ends when the lambda returns.
  auto paint = [&](double scale) {
    QImage image = WhiteImage(400, 200);
    QPainter painter(&image);
    views.PaintView(painter, view, scale);
  };
  paint(1);
  EXPECT_EQ(views.picture_cache().decodes(), 1u);
  paint(1);
  // The copy holds the same shared_ptr, so the cache sees the same picture and must not decode
  // again.
  PictureView copy = view;  // a copy shares the bytes
  QImage image = WhiteImage(400, 200);
  {
    QPainter painter(&image);
    views.PaintView(painter, copy, 1.0);
  }
  EXPECT_EQ(views.picture_cache().decodes(), 1u);
  // At scale 2 the scaled size differs, so a second decode is expected; repainting at scale 1
  // afterwards shows the first size is still kept alongside it.
  paint(2);  // another size
  EXPECT_EQ(views.picture_cache().decodes(), 2u);
  paint(1);  // two sizes are kept
  EXPECT_EQ(views.picture_cache().decodes(), 2u);
  // A new shared_ptr with equal content is a different picture to the cache, so identity, not
  // content, decides reuse.
  view.picture = std::make_shared<const std::string>(*bytes);  // equal bytes, another picture
  paint(1);
  EXPECT_EQ(views.picture_cache().decodes(), 3u);
}

TEST(QtViewPainterTest, DrawPaintsIntoTheCallersMemory) {
  // 10 x 4 pixels with 4 spare bytes per row that must stay untouched.
  const int width = 10, height = 4, stride = 34;
  // Bytes 30..33 of every row are padding marked 0xA5, checked at the end to prove Draw honours
  // the stride and writes only width * 3 bytes per row.
  std::vector<std::uint8_t> memory(std::size_t(stride) * height, 0xFF);
  for (int y = 0; y < height; ++y) {
    for (int i = 30; i < 34; ++i) memory[std::size_t(y) * stride + i] = 0xA5;
  }
  GenericView view;
  view.abs_left = 100;
  view.abs_top = 50;
  view.width = 2;
  view.height = 1;
  view.color = kClBlue;
  // The bitmap points at the caller's vector, so the assertions read the painted pixels straight
  // from memory.
  RgbBitmap bitmap{width, height, stride, memory.data()};
  QtViewPainter views;
  // Scale 3, the box's corner at (1, 1): pixels 1..6 x 1..3 turn blue.
  views.Draw(view, bitmap, 3, 3, -299, -149, FramePainting::kPainted);
  // With scale 3 and offset -299, -149 the box starts at 100 * 3 - 299 = 1 and 50 * 3 - 149 = 1
  // and spans 2 * 3 = 6 by 1 * 3 = 3 pixels, so x 1..6 and y 1..3. Blue and white share byte 2 at
  // 255, so only byte 0 tells them apart.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &memory[std::size_t(y) * stride + 3 * x];
      const bool inside = x >= 1 && x < 7 && y >= 1 && y < 4;
      EXPECT_EQ(p[0], inside ? 0 : 255) << x << "," << y;
      EXPECT_EQ(p[2], 255) << x << "," << y;
    }
    for (int i = 30; i < 34; ++i) EXPECT_EQ(memory[std::size_t(y) * stride + i], 0xA5);
  }
}

TEST(QtViewPainterTest, WholePixelShiftsShiftThePixels) {
  // The bitmap road paints bands with the offset moved by the band's first row.
  PictureView picture;
  picture.picture = std::make_shared<const std::string>(testing::Encode(testing::MakeArtwork(QSize(300, 200)), "jpeg"));
  picture.abs_left = 12.37;
  picture.abs_top = 20.61;
  picture.width = 150.3;
  picture.height = 97.7;
  picture.frame.typ = kFtAll;
  picture.frame.SetAll(1.5, kClRed, FrameStyle::kDash);
  BarCodeView bar_code;
  bar_code.text = u"SHIFT-1";
  bar_code.abs_left = 5.25;
  bar_code.abs_top = 130.4;
  bar_code.width = 170.6;
  bar_code.height = 30.2;
  MemoView memo;
  memo.brush_style = BrushStyle::kDiagCross;
  memo.color = kClNavy;
  memo.abs_left = 3.3;
  memo.abs_top = 3.6;
  memo.width = 40.2;
  memo.height = 20.9;
  QtViewPainter views;
  for (View* view : std::vector<View*>{&picture, &bar_code, &memo}) {
    SCOPED_TRACE(view->ClassName());
    const double scale = 2.5;
    // Each call paints into a 480-pixel-wide white image of the given height, scale 2.5 on both
    // axes and a fixed x offset of -7.
    auto paint = [&](int rows, double offset_y) {
      QImage image = WhiteImage(480, rows);
      RgbBitmap bitmap{image.width(), image.height(), int(image.bytesPerLine()), image.bits()};
      views.Draw(*view, bitmap, scale, scale, -7.0, offset_y, FramePainting::kPainted);
      return image;
    };
    // The whole 420-row image at offset -9 is the reference; each 64-row band uses the offset
    // moved by its top row, so it must match rows top..top+63 exactly. The largest top, 356, ends
    // on the last row, 419.
    const QImage whole = paint(420, -9.0);
    for (int top : {1, 37, 200, 300, 356}) {
      const QImage band = paint(64, -9.0 - top);
      for (int y = 0; y < 64; ++y) {
        // Only 480 * 3 bytes are compared per row, leaving any stride padding out.
        ASSERT_EQ(0, std::memcmp(band.constScanLine(y), whole.constScanLine(top + y), 480 * 3)) << "row " << top + y;
      }
    }
  }
}

TEST(QtViewPainterTest, HatchedMemoFrameAndTextHook) {
  MemoView memo;
  memo.abs_left = 10;
  memo.abs_top = 10;
  memo.width = 80;
  memo.height = 40;
  memo.brush_style = BrushStyle::kCross;
  memo.color = kClRed;
  memo.frame.typ = kFtAll;
  memo.frame.SetAll(2, kClBlue, FrameStyle::kSolid);
  QtViewPainter views;
  int calls = 0;
  QRectF text_box;
  // The hook records each call; it must run once, with the view itself and its box in pixels,
  // which at scale 1 equals the view's rectangle.
  views.set_memo_text_painter([&](QPainter&, const MemoView& m, const QRectF& box, double, double) {
    ++calls;
    text_box = box;
    EXPECT_EQ(&m, &memo);
  });
  QImage image = WhiteImage(100, 60);
  {
    QPainter painter(&image);
    views.PaintView(painter, memo, 1.0);
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(text_box, QRectF(10, 10, 80, 40));
  // Inside: a cross hatch leaves white between red lines.
  int red = 0, white = 0;
  // The inner 70 x 30 area (2100 pixels) stays clear of the 2-pixel frame; enough red and enough
  // white show the hatch leaves gaps rather than filling solid.
  for (int y = 15; y < 45; ++y) {
    for (int x = 15; x < 85; ++x) {
      const Px p = Classify(image.pixel(x, y));
      red += p == Px::kRed;
      white += p == Px::kWhite;
    }
  }
  EXPECT_GT(red, 200);
  EXPECT_GT(white, 1000);
  // The frame lies on the box edges: y 10 is the top side and x 90 = 10 + 80 the right side.
  EXPECT_EQ(Classify(image.pixel(50, 10)), Px::kBlue);  // top side of the frame
  EXPECT_EQ(Classify(image.pixel(90, 30)), Px::kBlue);  // right side

  // Frame width 0 (as the PDF writer sets it while rendering): no frame.
  memo.frame.width = 0;
  QImage plain = WhiteImage(100, 60);
  {
    QPainter painter(&plain);
    views.PaintView(painter, memo, 1.0);
  }
  // With width 0 the pixel that showed the top side is no longer blue.
  EXPECT_NE(Classify(plain.pixel(50, 10)), Px::kBlue);
}

TEST(QtViewPainterTest, PaintPageDrawsPaperAndObjectsInOrder) {
  ReportPage page;
  page.paper_width = 100;
  page.paper_height = 50;
  page.left_margin = page.top_margin = 10;
  page.color = kClLime;
  auto a = std::make_unique<GenericView>();
  a->left = 10;
  a->top = 10;
  a->width = 50;
  a->height = 50;
  a->color = kClRed;
  auto b = std::make_unique<GenericView>();
  b->left = 30;
  b->top = 10;
  b->width = 50;
  b->height = 50;
  b->color = kClBlue;
  b->printable = false;
  page.objects.push_back(std::move(a));
  page.objects.push_back(std::move(b));
  QtViewPainter views;
  for (bool printing : {false, true}) {
    SCOPED_TRACE(printing);
    // The image is one pixel larger than the page and starts black, so any pixel PaintPage leaves
    // untouched would classify as kOther.
    QImage image(int(page.Width()) + 1, int(page.Height()) + 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
      QPainter painter(&image);
      views.PaintPage(painter, page, 0, 1.0, printing);
    }
    // The margin in pixels at scale 1; (5, 5) lies in the paper outside it, m + 5 just inside
    // where the page colour is painted.
    const double m = 10 * kPixelsPerMm;
    EXPECT_EQ(Classify(image.pixel(5, 5)), Px::kWhite);                    // paper
    EXPECT_EQ(Classify(image.pixel(int(m) + 5, int(m) + 5)), Px::kGreen);  // page colour
    EXPECT_EQ(Classify(image.pixel(int(m) + 25, int(m) + 30)), Px::kRed);  // first object
    // Both views cover this point and the second is drawn later, so it shows on screen; it is not
    // printable, so when printing the first view's red remains.
    EXPECT_EQ(Classify(image.pixel(int(m) + 55, int(m) + 30)),             // second, on top
              printing ? Px::kRed : Px::kBlue);
  }
}

}  // namespace
}  // namespace kx::report::render
