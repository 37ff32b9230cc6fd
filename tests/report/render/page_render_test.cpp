// The bitmap road end to end: the PDF writer painting through QtViewPainter, band
// by band, and the page as a PDF reader shows it against the page as the
// preview paints it.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "pdf/pdf_export.h"
#include "report/render/qt_view_painter.h"
#include "report/report.h"
#include "report/report_exporter.h"
#include "tests/report/render/artwork.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::report::render {
namespace {

std::unique_ptr<ReportPage> CertificatePage(const std::shared_ptr<const std::string>& artwork) {
  auto page = std::make_unique<ReportPage>();
  page->paper_width = 279.4;
  page->paper_height = 215.9;
  page->orientation = Orientation::kLandscape;
  auto picture = std::make_unique<PictureView>();
  picture->name = "Picture1";
  picture->left = 9.56521739;
  picture->top = 10.43478261;
  picture->width = 3000.0;
  picture->height = 718.11023622;
  picture->picture = artwork;
  page->objects.push_back(std::move(picture));
  return page;
}

class PageRenderTest : public ::testing::Test {
 protected:
  PageRenderTest() {
    exporter_.filter().show_dialog = false;
    exporter_.new_guid_text = [] { return std::string("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"); };
    exporter_.clock = [] { return std::time_t(1700000000); };
    exporter_.painter = &views_;
  }

  std::string Export() {
    std::ostringstream out;
    exporter_.filter().stream = &out;
    std::string error;
    ExportEnvironment env;
    env.show_error = [&](const std::string&, const std::string& text) { error = text; };
    EXPECT_TRUE(ExportReport(report_, exporter_, env)) << error;
    return out.str();
  }

  // The image streams of a document, in order (their dictionaries are plain text).
  static std::string ImageBytes(const std::string& pdf) {
    std::string all;
    for (std::size_t at = pdf.find("/Subtype /Image\r\n"); at != std::string::npos;
         at = pdf.find("/Subtype /Image\r\n", at + 1)) {
      const std::size_t length = pdf.find("/Length ", at) + 8;
      const std::size_t data = pdf.find("stream\r\n", at) + 8;
      all += pdf.substr(data, std::stoul(pdf.substr(length)));
    }
    return all;
  }

  // Mean difference per colour channel (0..255) between each pixel of `a` (every
  // second row and column) and its best match in `b` within `radius` pixels.
  // The radius absorbs what the PDF itself shifts: the page offsets of half a
  // point and the bitmap's extra scale step squeezed into the picture's box.
  static double TolerantDifference(const QImage& a_in, const QImage& b_in, int radius) {
    const QImage a = a_in.convertToFormat(QImage::Format_RGB888);
    const QImage b = b_in.convertToFormat(QImage::Format_RGB888);
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    double sum = 0;
    long count = 0;
    for (int y = radius; y < h - radius; y += 2) {
      for (int x = radius; x < w - radius; x += 2) {
        const uchar* p = a.constScanLine(y) + 3 * x;
        int best = 3 * 255;
        for (int dy = -radius; dy <= radius; ++dy) {
          const uchar* row = b.constScanLine(y + dy);
          for (int dx = -radius; dx <= radius; ++dx) {
            const uchar* q = row + 3 * (x + dx);
            best = std::min(best, std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]));
          }
        }
        sum += best / 3.0;
        ++count;
      }
    }
    return sum / double(count);
  }

  Report report_;
  pdf::PdfExport exporter_;
  QtViewPainter views_;
  test::TempDir dir_;
};

TEST_F(PageRenderTest, BandsGiveTheSameImagesAsOneBitmap) {
  const auto artwork = std::make_shared<const std::string>(testing::CertificateArtworkJpeg());
  auto page = CertificatePage(artwork);
  page->left_margin = page->top_margin = page->right_margin = page->bottom_margin = 10;
  auto bar_code = std::make_unique<BarCodeView>();
  bar_code->name = "Code";
  bar_code->text = u"KX-000417";
  bar_code->left = 600.3;
  bar_code->top = 640.7;
  bar_code->width = 250.25;
  bar_code->height = 50.5;
  bar_code->frame.typ = kFtAll;
  bar_code->frame.SetAll(1, kClBlack, FrameStyle::kSolid);
  auto memo = std::make_unique<MemoView>();
  memo->name = "Hatched";
  memo->brush_style = BrushStyle::kBDiagonal;
  memo->color = kClNavy;
  memo->left = 20.2;
  memo->top = 600.6;
  memo->width = 200.3;
  memo->height = 60.1;
  page->objects.push_back(std::move(bar_code));
  page->objects.push_back(std::move(memo));
  report_.prepared_pages().push_back(std::move(page));

  for (bool print_optimized : {false, true}) {
    SCOPED_TRACE(print_optimized);
    exporter_.settings().print_optimized = print_optimized;
    exporter_.images().set_band_rows(0);
    const std::string reference = ImageBytes(Export());
    ASSERT_GT(reference.size(), 10000u);
    for (int rows : {5, pdf::kDefaultBandRows, 333}) {
      exporter_.images().set_band_rows(rows);
      EXPECT_TRUE(ImageBytes(Export()) == reference) << rows << " rows per band";
    }
  }
}

TEST_F(PageRenderTest, PdfReaderShowsWhatThePreviewPaints) {
  KX_REQUIRE_PROGRAM("pdftoppm");
  const auto artwork = std::make_shared<const std::string>(testing::CertificateArtworkJpeg());
  report_.prepared_pages().push_back(CertificatePage(artwork));
  ReportPage& page = *report_.prepared_pages().front();
  page.left_margin = page.top_margin = page.right_margin = page.bottom_margin = 10;

  // At 96 dpi one report pixel is one device pixel; print-optimised images are
  // compared at three times that.
  for (auto [print_optimized, scale] : {std::pair{false, 1}, std::pair{true, 3}}) {
    SCOPED_TRACE(print_optimized);
    exporter_.settings().print_optimized = print_optimized;
    const auto pdf_path = dir_ / "page.pdf";
    test::WriteFile(pdf_path, Export());
    const auto out = (dir_ / "page").string();
    const auto r =
        test::RunCommand({"pdftoppm", "-r", std::to_string(96 * scale), "-png", "-singlefile", pdf_path.string(), out});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const QImage shown(QString::fromStdString(out + ".png"));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.width(), 1056 * scale);
    EXPECT_EQ(shown.height(), 816 * scale);

    auto paint = [&] {
      QImage image(shown.size(), QImage::Format_RGB32);
      QPainter painter(&image);
      views_.PaintPage(painter, page, 0, scale);
      return image;
    };
    // JPEG at quality 90 (4:2:0) loses a little on the artwork's one-pixel lines,
    // most at scale 1; a mis-scaled picture differs by far more.
    const double threshold = scale == 1 ? 5.0 : 1.5;
    const double diff = TolerantDifference(shown, paint(), scale);
    std::printf("mean pixel difference at %d dpi: %.3f (threshold %.1f)\n", 96 * scale, diff, threshold);
    EXPECT_LT(diff, threshold);

    // The comparison can fail: the picture stretched over its whole box.
    auto& picture = static_cast<PictureView&>(*page.objects.front());
    picture.keep_aspect_ratio = false;
    const double wrong = TolerantDifference(shown, paint(), scale);
    picture.keep_aspect_ratio = true;
    EXPECT_GT(wrong, 3 * threshold);
  }
}

}  // namespace
}  // namespace kx::report::render
