// QR views painted with QPainter, as the preview and the printer paint them: a
// reader decodes the symbol, which lies where the PDF writer puts it.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text_conversion.h"
#include "report/qr_symbol.h"
#include "report/render/qt_view_painter.h"
#include "report/render/view_paint.h"
#include "report/view_painter.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::report::render {
namespace {

std::unique_ptr<BarCodeView> QrView(std::u16string text) {
  auto view = std::make_unique<BarCodeView>();
  view->name = "Verify";
  view->symbology = BarCodeSymbology::kQr;
  view->text = std::move(text);
  view->error_correction = QrErrorCorrection::kQ;
  return view;
}

TEST(QrPaintTest, PreviewPageShowsASymbolAReaderDecodesWhereThePdfPutsIt) {
  KX_REQUIRE_PROGRAM("zbarimg");
  // Without a character set named in the symbol a reader guesses one: a short Cyrillic
  // word passes for Shift JIS, a sentence is taken for the UTF-8 it is.
  const std::u16string text =
      u"https://example.org/verify?id=A-1042 \u0421\u0435\u0440\u0442\u0438\u0444\u0438\u043A\u0430\u0442 "
      u"\u0410\u043D\u043D\u044B \u0418\u0432\u0430\u043D\u043E\u0432\u043E\u0439";
  ReportPage page;
  page.paper_width = 100;
  page.paper_height = 80;
  auto view = QrView(text);
  view->left = 40.3;
  view->top = 30.6;
  view->width = 220.25;
  view->height = 150.5;
  BarCodeView& qr = *view;
  page.objects.push_back(std::move(view));

  // A preview zoom that puts module edges between pixels.
  constexpr double kScale = 1.37;
  QImage image(static_cast<int>(page.Width() * kScale) + 1, static_cast<int>(page.Height() * kScale) + 1,
               QImage::Format_RGB32);
  image.fill(Qt::red);
  {
    QPainter painter(&image);
    QtViewPainter views;
    views.PaintPage(painter, page, 0, kScale);
  }
  test::TempDir dir;
  const std::string png = (dir / "preview.png").string();
  ASSERT_TRUE(image.save(QString::fromStdString(png)));
  const auto r = test::RunCommand({"zbarimg", "--raw", "-q", "--nodbus", png});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, platform::Utf16ToUtf8(text) + "\n");

  // The dark pixels span the symbol of the shared placement, to the pixel.
  const QrEncoding encoding = EncodeQr(qr.text, qr.error_correction, qr.version);
  ASSERT_EQ(encoding.problem, "");
  const QrPlacement place = PlaceQr(encoding.symbol, qr.quiet_zone, qr.abs_left * kScale, qr.abs_top * kScale,
                                    qr.width * kScale, qr.height * kScale);
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(0, 0, 0)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const double side = encoding.symbol.size * place.module;
  EXPECT_EQ(left, std::lround(place.left));
  EXPECT_EQ(right + 1, std::lround(place.left + side));
  EXPECT_EQ(top, std::lround(place.top));
  EXPECT_EQ(bottom + 1, std::lround(place.top + side));
  // The white fill covers the view's box around the symbol; the page outside stays as it was.
  EXPECT_EQ(image.pixel(static_cast<int>(qr.abs_left * kScale) + 2, static_cast<int>(qr.abs_top * kScale) + 2),
            qRgb(255, 255, 255));
}

TEST(QrPaintTest, TextThatCannotBeASymbolFailsTheBitmapNamingTheView) {
  auto view = QrView(std::u16string(u"a\0b", 3));
  view->width = 50;
  view->height = 50;
  QImage image(60, 60, QImage::Format_RGB888);
  image.fill(Qt::white);
  RgbBitmap canvas{image.width(), image.height(), static_cast<int>(image.bytesPerLine()), image.bits()};
  QtViewPainter views;
  try {
    views.Draw(*view, canvas, 1, 1, 0, 0, FramePainting::kLeftOut);
    FAIL() << "painted";
  } catch (const ViewPaintError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The bar code of view \"Verify\" cannot be drawn: its text has U+0000 at character 2, which a QR code "
              "cannot hold (a NUL character)");
  }
}

}  // namespace
}  // namespace kx::report::render
