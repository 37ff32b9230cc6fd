// The raster painter against the QPainter road it stands in for: the same bytes
// for every picture and bar code view it takes, band by band, and a clear refusal
// for every view it does not.

#include "report/raster/raster_view_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "report/code128.h"
#include "report/render/qt_view_painter.h"
#include "tests/report/render/artwork.h"
#include "tests/support/case_name.h"

namespace kx::report::raster {
namespace {

using render::QtViewPainter;
using render::testing::Encode;
using render::testing::MakeArtwork;

std::shared_ptr<const std::string> Jpeg(int width, int height) {
  return std::make_shared<const std::string>(Encode(MakeArtwork(QSize(width, height)), "jpeg"));
}

struct Case {
  const char* name;
  int picture_width, picture_height;
  double left, top, width, height;
  bool stretched, keep_aspect_ratio, center;
  Color color;
  BrushStyle brush;
  double scale, offset_x, offset_y;
  int bitmap_width, bitmap_height, band_rows;
};

// Paints `view` down a white bitmap a band at a time, as the PDF writer does.
std::vector<std::uint8_t> PaintBands(ViewPainter& painter, View& view, const Case& c) {
  const int stride = (c.bitmap_width * 3 + 3) & ~3;
  std::vector<std::uint8_t> page(std::size_t(stride) * std::size_t(c.bitmap_height), 0xFF);
  for (int top = 0; top < c.bitmap_height; top += c.band_rows) {
    const int rows = std::min(c.band_rows, c.bitmap_height - top);
    RgbBitmap band{c.bitmap_width, rows, stride, page.data() + std::size_t(top) * std::size_t(stride)};
    painter.Draw(view, band, c.scale, c.scale, c.offset_x, c.offset_y - top, FramePainting::kLeftOut);
  }
  return page;
}

class RasterPainterTest : public ::testing::TestWithParam<Case> {};

TEST_P(RasterPainterTest, PaintsTheBytesOfTheQPainterRoad) {
  const Case& c = GetParam();
  PictureView view;
  view.name = "Picture";
  if (c.picture_width > 0) view.picture = Jpeg(c.picture_width, c.picture_height);
  view.abs_left = c.left;
  view.abs_top = c.top;
  view.width = c.width;
  view.height = c.height;
  view.stretched = c.stretched;
  view.keep_aspect_ratio = c.keep_aspect_ratio;
  view.center = c.center;
  view.color = c.color;
  view.brush_style = c.brush;
  view.frame.width = 0;  // the writer strokes frames itself

  QtViewPainter reference;
  RasterViewPainter raster;
  ASSERT_TRUE(raster.CanPaint(view, FramePainting::kLeftOut));
  const auto expected = PaintBands(reference, view, c);
  // Three documents in a row: streamed, then decoded whole and kept, then kept.
  for (int document = 0; document < 3; ++document) {
    SCOPED_TRACE(document);
    ASSERT_EQ(PaintBands(raster, view, c), expected);
  }
  if (c.picture_width > 0) {
    EXPECT_EQ(raster.decodes(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Views, RasterPainterTest,
    ::testing::Values(
        // name, picture, box, stretched/aspect/center, fill, scale, offsets, bitmap, band rows
        Case{"CertificateLike", 600, 450, 9.57, 10.43, 300, 71.8, true, true, false, kClWhite, BrushStyle::kSolid, 3,
             -27.0, -30.0, 903, 217, 64},
        Case{"ScreenResolutionOneBand", 600, 450, 9.57, 10.43, 300, 71.8, true, true, false, kClWhite,
             BrushStyle::kSolid, 1, -9.0, -10.0, 302, 73, 1000},
        Case{"CentredOnAColouredFill", 640, 400, 12.37, 20.61, 150.3, 97.7, true, true, true, kClLime,
             BrushStyle::kSolid, 2.5, -7.3, -9.6, 420, 300, 37},
        Case{"FractionalOffsetsClearBrush", 400, 300, 3.3, 4.4, 120.2, 80.9, true, false, false, kClRed,
             BrushStyle::kClear, 2, -0.5, -0.25, 260, 180, 16},
        Case{"UnstretchedCutByItsBox", 240, 180, 5, 6, 50, 40, false, true, false, kClYellow, BrushStyle::kSolid, 0.5,
             0.0, 0.0, 40, 40, 7},
        Case{"PictureReachesPastTheBitmap", 300, 300, -20.5, -10.25, 200, 200, true, true, true, kClNone,
             BrushStyle::kSolid, 1.5, 0.0, 0.0, 200, 150, 25},
        Case{"EnlargedAsTheReportExample", 200, 150, 0.84, 0.92, 264.6, 63.3, true, false, false, kClNone,
             BrushStyle::kSolid, 3, -2.0, -2.0, 1000, 200, 64},
        Case{"NoPictureOnlyTheFill", 0, 0, 10.6, 7.2, 80.3, 30.1, true, true, false, kClNavy, BrushStyle::kSolid, 3,
             -1.5, -2.5, 300, 120, 50},
        Case{"NoPictureNoFill", 0, 0, 10.6, 7.2, 80.3, 30.1, true, true, false, kClNone, BrushStyle::kSolid, 3, 0.0,
             0.0, 300, 120, 50}),
    test::CaseName());

struct BarCodeCase {
  const char* name;
  std::u16string text;
  double left, top, width, height;
  Color color;
  BrushStyle brush;
  double scale;
  int shift_x;  // whole pixels the export moves a bar code right by
  int band_rows;
};

// The bitmap and offsets the PDF export paints a bar code view with.
Case ExportCase(const BarCodeCase& c) {
  Case e{};
  e.scale = c.scale;
  e.offset_x = c.shift_x - std::nearbyint(c.left * c.scale);
  e.offset_y = -std::nearbyint(c.top * c.scale);
  e.bitmap_width = static_cast<int>(c.scale + std::nearbyint(c.scale * c.width));
  e.bitmap_height = static_cast<int>(c.scale + std::nearbyint(c.scale * c.height));
  e.band_rows = c.band_rows;
  return e;
}

class RasterBarCodeTest : public ::testing::TestWithParam<BarCodeCase> {};

TEST_P(RasterBarCodeTest, PaintsTheBytesOfTheQPainterRoad) {
  const BarCodeCase& c = GetParam();
  BarCodeView view;
  view.name = "Code";
  view.text = c.text;
  view.abs_left = c.left;
  view.abs_top = c.top;
  view.width = c.width;
  view.height = c.height;
  view.color = c.color;
  view.brush_style = c.brush;
  view.frame.typ = kFtAll;
  view.frame.width = 1.5;  // left out, as the writer asks for it

  QtViewPainter reference;
  RasterViewPainter raster;
  ASSERT_TRUE(raster.CanPaint(view, FramePainting::kLeftOut));
  ASSERT_FALSE(raster.CanPaint(view, FramePainting::kPainted));
  const Case painted = ExportCase(c);
  const auto expected = PaintBands(reference, view, painted);
  const auto got = PaintBands(raster, view, painted);
  ASSERT_EQ(got.size(), expected.size());
  const auto mismatch = std::mismatch(got.begin(), got.end(), expected.begin());
  ASSERT_TRUE(mismatch.first == got.end()) << "first different byte at " << (mismatch.first - got.begin());
  // Not a blank page either way: black bars wherever there is room for them.
  if (c.width * c.scale >= 40) {
    const int stride = (painted.bitmap_width * 3 + 3) & ~3;
    int black = 0;
    for (int y = 0; y < painted.bitmap_height; ++y) {
      for (int x = 0; x < painted.bitmap_width; ++x) {
        const std::uint8_t* p = got.data() + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 3;
        black += p[0] == 0 && p[1] == 0 && p[2] == 0;
      }
    }
    EXPECT_GT(black, painted.bitmap_width * painted.bitmap_height / 10);
  }
  // Moved by whole pixels, both move the same.
  Case moved = painted;
  moved.offset_x += 7;
  moved.offset_y -= 3;
  EXPECT_EQ(PaintBands(raster, view, moved), PaintBands(reference, view, moved));
}

// Scale 2 shifted right by 2 is the screen export, 3 the print-optimized one; the
// others are boxes and offsets the export never makes, painted all the same.
INSTANTIATE_TEST_SUITE_P(
    Views, RasterBarCodeTest,
    ::testing::Values(
        // name, text, box, fill, scale, shift, band rows
        BarCodeCase{"ScreenWhite", u"Kestrolux", 20.37, 40.61, 300.3, 80.45, kClWhite, BrushStyle::kSolid, 2, 2, 64},
        BarCodeCase{"PrintWhite", u"Kestrolux", 20.37, 40.61, 300.3, 80.45, kClWhite, BrushStyle::kSolid, 3, 0, 64},
        BarCodeCase{"ScreenNoFill", u"CERT-0042/B", 9.5, 10.5, 217.77, 41.3, kClNone, BrushStyle::kSolid, 2, 2, 16},
        BarCodeCase{"PrintNoFill", u"CERT-0042/B", 9.5, 10.5, 217.77, 41.3, kClNone, BrushStyle::kSolid, 3, 0, 16},
        BarCodeCase{"ScreenColour", u"a b~c{}\x7F", 0.25, 0.75, 150.5, 30.25, kClSilver, BrushStyle::kSolid, 2, 2, 7},
        BarCodeCase{"PrintColour", u"a b~c{}\x7F", 0.25, 0.75, 150.5, 30.25, kClSilver, BrushStyle::kSolid, 3, 0, 7},
        BarCodeCase{"PrintClearBrush", u"0123456789", 33.33, 66.67, 160.1, 50.9, kClRed, BrushStyle::kClear, 3, 0, 100},
        BarCodeCase{"SystemColour", u"KX-1", 20, 20, 300, 80, kClBtnFace, BrushStyle::kSolid, 2, 2, 64},
        BarCodeCase{"EmptyText", u"", 12.6, 3.4, 40.7, 20.2, kClYellow, BrushStyle::kSolid, 2, 2, 1000},
        // Less than one pixel a module: the bar edges fall on halves.
        BarCodeCase{"NarrowerThanItsModules", std::u16string(60, u'W'), 5.25, 5.5, 250.75, 30.5, kClWhite,
                    BrushStyle::kSolid, 2, 2, 32},
        BarCodeCase{"NarrowPrint", std::u16string(60, u'W'), 5.25, 5.5, 250.75, 30.5, kClNone, BrushStyle::kSolid, 3,
                    0, 32},
        // Left of the page: every bar edge on a half pixel below zero, rounded away from it.
        BarCodeCase{"LeftOfThePageOnHalves", u"X", -60, 5.25, 33.5, 30.5, kClWhite, BrushStyle::kSolid, 2, 2, 16},
        BarCodeCase{"TooSmallForAPixel", u"X", 4.1, 4.1, 0.2, 0.2, kClNavy, BrushStyle::kSolid, 2, 2, 8}),
    test::CaseName());

// A text the symbol cannot hold: the same fill, then the same error, as on the QPainter road.
TEST(RasterBarCodeRefusalTest, TextTheSymbolCannotHoldFailsAsOnTheQPainterRoad) {
  for (const std::u16string& text : {std::u16string(u"caf\u00e9"), std::u16string(u"A\x1B[2J"),
                                     std::u16string(kMaxCode128Characters + 1, u'A')}) {
    SCOPED_TRACE(text.size());
    BarCodeView view;
    view.name = "Code\x1B" "1";
    view.text = text;
    view.abs_left = 3.3;
    view.width = 200.6;
    view.height = 30.2;
    view.color = kClLime;
    RasterViewPainter raster;
    ASSERT_TRUE(raster.CanPaint(view, FramePainting::kPainted));
    EXPECT_FALSE(raster.KeyOf(view, FramePainting::kLeftOut));
    const auto message = [&](ViewPainter& painter, std::vector<std::uint8_t>& pixels) -> std::string {
      pixels.assign(std::size_t(404 * 3) * 64, 0xFF);
      RgbBitmap canvas{404, 64, 404 * 3, pixels.data()};
      try {
        painter.Draw(view, canvas, 2, 2, 2.5, 0.5, FramePainting::kLeftOut);
      } catch (const ViewPaintError& e) {
        return e.what();
      }
      return "no error";
    };
    QtViewPainter reference;
    std::vector<std::uint8_t> expected_pixels, pixels;
    const std::string expected = message(reference, expected_pixels);
    EXPECT_EQ(expected.rfind("The bar code of view \"Code\\e1\" cannot be drawn: its text has ", 0), 0u) << expected;
    EXPECT_EQ(message(raster, pixels), expected);
    EXPECT_EQ(pixels, expected_pixels);
  }
}

TEST(RasterPainterRefusalTest, ViewsItDoesNotTakeAreRefusedNotLeftOut) {
  RasterViewPainter raster;
  std::uint8_t pixels[3 * 8 * 8];
  RgbBitmap bitmap{8, 8, 24, pixels};

  MemoView memo;
  memo.name = "Memo";
  EXPECT_FALSE(raster.CanPaint(memo, FramePainting::kLeftOut));
  EXPECT_THROW(raster.Draw(memo, bitmap, 1, 1, 0, 0, FramePainting::kLeftOut), ViewPaintError);

  PictureView hatched;
  hatched.brush_style = BrushStyle::kCross;
  EXPECT_FALSE(raster.CanPaint(hatched, FramePainting::kLeftOut));
  BarCodeView hatched_code;
  hatched_code.brush_style = BrushStyle::kDiagCross;
  EXPECT_FALSE(raster.CanPaint(hatched_code, FramePainting::kLeftOut));
  hatched_code.color = kClNone;  // no fill, nothing hatched
  EXPECT_TRUE(raster.CanPaint(hatched_code, FramePainting::kLeftOut));

  PictureView framed;
  framed.frame.typ = kFtAll;
  framed.frame.width = 1;
  EXPECT_FALSE(raster.CanPaint(framed, FramePainting::kPainted));
  // As the writer asks for it: its frame is stroked, not painted.
  EXPECT_TRUE(raster.CanPaint(framed, FramePainting::kLeftOut));
  framed.frame.width = 0;  // a frame of no width paints nothing
  EXPECT_TRUE(raster.CanPaint(framed, FramePainting::kPainted));

  PictureView png;
  png.picture = std::make_shared<const std::string>(Encode(MakeArtwork(QSize(16, 16)), "png"));
  EXPECT_FALSE(raster.CanPaint(png, FramePainting::kLeftOut));

  PictureView truncated;
  const std::string whole = Encode(MakeArtwork(QSize(64, 64)), "jpeg");
  truncated.picture = std::make_shared<const std::string>(whole.substr(0, whole.size() / 2));
  EXPECT_FALSE(raster.CanPaint(truncated, FramePainting::kLeftOut));

  // Wider and shorter at once is the QPainter road's work: refused when drawn, with the size.
  PictureView mixed;
  mixed.name = "Mixed";
  mixed.picture = Jpeg(4, 16);
  mixed.width = mixed.height = 8;
  mixed.stretched = true;
  mixed.keep_aspect_ratio = false;
  ASSERT_TRUE(raster.CanPaint(mixed, FramePainting::kLeftOut));
  try {
    raster.Draw(mixed, bitmap, 1, 1, 0, 0, FramePainting::kLeftOut);
    ADD_FAILURE() << "a picture both enlarged and reduced was painted";
  } catch (const ViewPaintError& e) {
    EXPECT_STREQ(e.what(), "The picture of view \"Mixed\" cannot be drawn at 8 x 8 pixels without Qt");
  }
}

}  // namespace
}  // namespace kx::report::raster
