// A page of vector views rendered by a real reader: the shapes are where they should be.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/pdf/pdf_test_util.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using test::AddView;

// Decoded page: width and height in pixels, and rgb holding three bytes per pixel, row after row
// from the top.
struct Pixmap {
  int width = 0, height = 0;
  std::string rgb;
  // Colour at report pixel (x, y) of a page rendered at 96 dpi.
  std::uint32_t At(int x, int y) const {
    // Byte offset of the pixel's red sample; for (200, 150) on an 816-pixel row it is (150 × 816 +
    // 200) × 3 = 367800. Coordinates are not range-checked.
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    // Packs the three samples as 0xRRGGBB, so results compare directly with the probe table.
    return (static_cast<std::uint8_t>(rgb[i]) << 16) | (static_cast<std::uint8_t>(rgb[i + 1]) << 8) |
           static_cast<std::uint8_t>(rgb[i + 2]);
  }
};

// Reads a binary PPM: the magic, width, height and maximum sample value by stream extraction, then
// everything after them as pixel bytes; At assumes one byte per sample.
Pixmap ReadPpm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int max = 0;
  Pixmap p;
  in >> magic >> p.width >> p.height >> max;
  // Skips the single whitespace byte that ends the header, so tellg points at the first red
  // sample.
  in.get();
  p.rgb = bytes.substr(static_cast<size_t>(in.tellg()));
  return p;
}

TEST(RenderedPageTest, ShapesLandWhereTheReportPutsThem) {
  KX_REQUIRE_PROGRAM("pdftoppm");
  test::TempDir dir;
  // Letter portrait without margins: report pixels equal pixels of a 96 dpi rendering.
  auto r = test::MakeReport(1, 215.9, 279.4, 0);
  r->pages[0]->color = 0xE0E0E0;
  auto& rect = AddView<report::ShapeView>(*r, 0, 100, 100, 200, 100);
  // Report colours keep red in the low byte, so this view renders as 0xFF0000 in the pixmap; the
  // probes below use the rendered order.
  rect.color = 0x0000FF;  // red
  auto& ellipse = AddView<report::ShapeView>(*r, 0, 400, 100, 200, 100);
  ellipse.shape = report::ShapeKind::kEllipse;
  ellipse.color = 0xFF0000;  // blue
  auto& diamond = AddView<report::ShapeView>(*r, 0, 100, 300, 200, 200);
  diamond.shape = report::ShapeKind::kDiamond;
  diamond.color = 0x00FF00;  // green
  auto& triangle = AddView<report::ShapeView>(*r, 0, 400, 300, 200, 200);
  triangle.shape = report::ShapeKind::kTriangle;
  triangle.color = 0x00FFFF;  // yellow
  auto& line = AddView<report::LineView>(*r, 0, 100, 600, 500, 0);
  line.frame.width = 8;
  line.arrow_end = true;
  line.arrow_solid = true;
  line.arrow_length = 40;
  line.arrow_width = 20;
  auto& dashed = AddView<report::LineView>(*r, 0, 100, 700, 500, 0);
  dashed.frame.width = 6;
  dashed.frame.style = report::FrameStyle::kDash;
  auto& round = AddView<report::ShapeView>(*r, 0, 100, 800, 200, 150);
  round.shape = report::ShapeKind::kRoundRectangle;
  round.curve = 10;
  round.color = 0xFF00FF;  // magenta
  auto& check = AddView<report::CheckBoxView>(*r, 0, 400, 800, 150, 150);
  check.frame.typ = report::kFtAll;
  check.frame.width = 4;

  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.filter().file_name = (dir / "shapes.pdf").string();
  ASSERT_TRUE(report::ExportReport(*r, e));
  // -aaVector no turns off anti-aliasing of vector edges, so probes just inside or outside a shape
  // read exact colours rather than blends.
  const auto run = test::RunCommand({"pdftoppm", "-r", "96", "-aaVector", "no", (dir / "shapes.pdf").string(),
                                     (dir / "page").string()});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  // pdftoppm names its output with the page number appended to the given prefix.
  const Pixmap p = ReadPpm(test::ReadFile(dir / "page-1.ppm"));
  // 215.9 × 279.4 mm is 8.5 × 11 inches, which at 96 dpi is 816 × 1056 pixels.
  ASSERT_EQ(p.width, 816);
  ASSERT_EQ(p.height, 1056);

  // The page colour's form keeps two truncated digits: 0xE0 becomes 0.87, 0xDE on screen.
  constexpr std::uint32_t kPage = 0xDEDEDE;
  // Each probe is a report pixel with its expected colour; (585, 606) lies 6 pixels below the
  // line's axis, past the 4-pixel half of its 8-pixel stroke, so black there comes from the arrow
  // head.
  const struct {
    int x, y;
    std::uint32_t rgb;
    const char* what;
  } probes[] = {
      {200, 150, 0xFF0000, "rectangle centre"},   {105, 105, 0xFF0000, "rectangle corner"},
      {50, 50, kPage, "page colour"},          {500, 150, 0x0000FF, "ellipse centre"},
      {405, 105, kPage, "outside the ellipse"}, {200, 400, 0x00FF00, "diamond centre"},
      {110, 310, kPage, "outside the diamond"}, {500, 450, 0xFFFF00, "triangle base"},
      {410, 310, kPage, "beside the apex"},     {300, 600, 0x000000, "thick line"},
      {300, 620, kPage, "below the line"},      {585, 606, 0x000000, "arrow head"},
      {200, 875, 0xFF00FF, "round rectangle"},     {102, 802, kPage, "rounded corner"},
  };
  for (const auto& probe : probes) {
    EXPECT_EQ(p.At(probe.x, probe.y), probe.rgb) << probe.what << " at " << probe.x << "," << probe.y << " is "
                                                  << std::hex << p.At(probe.x, probe.y);
  }
  // The dashed line alternates: 36-pixel dashes and gaps (six times the width).
  int changes = 0;
  // Counts switches between black and non-black along y = 700; a 500-pixel line with 36-pixel
  // dashes and gaps gives about 500 / 36 ≈ 13, and the range 10 to 16 allows for where the pattern
  // starts and ends.
  for (int x = 101; x < 599; ++x) changes += (p.At(x, 700) == 0) != (p.At(x + 1, 700) == 0);
  EXPECT_GE(changes, 10);
  EXPECT_LE(changes, 16);
}

}  // namespace
}  // namespace kx::pdf
