// Pictures whose bytes cannot be decoded paint nothing: the export goes on and the
// view comes out as its white fill.

#include <gtest/gtest.h>

#include <QImage>

#include "pdf/pdf_export.h"
#include "report/render/qt_view_painter.h"
#include "report/report_exporter.h"
#include "tests/report/render/artwork.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::report::render {
namespace {

TEST(BadPictureTest, UndecodablePicturesExportAsTheirWhiteFill) {
  KX_REQUIRE_PROGRAM("pdftoppm");
  KX_REQUIRE_PROGRAM("pdfimages");
  test::TempDir dir;
  const std::string good = testing::Encode(testing::MakeArtwork(QSize(400, 200)), "jpeg");
  // Three sets of bytes that cannot be decoded, then a whole JPEG of the same artwork, whose view
  // must show content.
  const std::string pictures[] = {
      "these bytes are no picture at all",
      good.substr(0, good.size() / 2),                                   // a JPEG cut short
      testing::Encode(testing::MakeArtwork(QSize(400, 200)), "png").substr(0, 300),  // a PNG cut short
      good,
  };
  Report r;
  auto page = std::make_unique<ReportPage>();
  page->paper_width = 215.9;
  page->paper_height = 279.4;
  page->left_margin = page->top_margin = page->right_margin = page->bottom_margin = 0;
  for (int i = 0; i < 4; ++i) {
    auto view = std::make_unique<PictureView>();
    // The four views sit 220 apart down the page, each 200 tall, with tops at 20, 240, 460 and
    // 680; mean_lightness samples the same boxes.
    view->top = 20 + i * 220;
    view->left = 20;
    view->width = 400;
    view->height = 200;
    view->picture = std::make_shared<const std::string>(pictures[i]);
    page->objects.push_back(std::move(view));
  }
  r.pages.push_back(std::move(page));
  r.PrepareReport();

  QtViewPainter painter;
  pdf::PdfExport e;
  e.painter = &painter;
  e.filter().show_dialog = false;
  e.filter().file_name = (dir / "pictures.pdf").string();
  std::string error;
  ExportEnvironment env;
  env.show_error = [&](const std::string&, const std::string& text) { error = text; };
  ASSERT_TRUE(ExportReport(r, e, env)) << error;

  const auto list = test::RunCommand({"pdfimages", "-list", (dir / "pictures.pdf").string()});
  // pdfimages -list writes two header lines and one line per image, so six lines means each of the
  // four pictures went into the PDF as an image, including the three that do not decode.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2 + 4) << list.out;  // header lines + 4 images

  const auto run = test::RunCommand({"pdftoppm", "-r", "96", "-png", (dir / "pictures.pdf").string(),
                                     (dir / "page").string()});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  QImage rendered((dir / "page-1.png").c_str());
  ASSERT_FALSE(rendered.isNull());
  // Averages lightness over every third pixel from x 30 to 410 and from top + 10 to top + 190,
  // which keeps the samples 10 inside the edges of a view that starts at x 20 and is 400 by 200.
  auto mean_lightness = [&](int top) {
    double sum = 0;
    int n = 0;
    for (int y = top + 10; y < top + 190; y += 3) {
      for (int x = 30; x < 410; x += 3) {
        sum += QColor(rendered.pixel(x, y)).lightness();
        ++n;
      }
    }
    return sum / n;
  };
  // Above 254 on the 0 to 255 lightness scale, a broken picture's box is all but pure white; the
  // good picture's box, below 240, must show its artwork.
  for (int i = 0; i < 3; ++i) EXPECT_GT(mean_lightness(20 + i * 220), 254.0) << "picture " << i << " painted something";
  EXPECT_LT(mean_lightness(20 + 3 * 220), 240.0) << "the good picture is missing";
}

}  // namespace
}  // namespace kx::report::render
