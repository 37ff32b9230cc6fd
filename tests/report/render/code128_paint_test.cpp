// Code 128 symbols as the QPainter road paints them, and a real scanner's reading
// of what it draws.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <string>
#include <vector>

#include "report/code128.h"
#include "report/render/qt_view_painter.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::report::render {
namespace {

// Bar and space widths along the middle row of a painted symbol, from the first bar.
std::vector<int> RunLengths(const QImage& image) {
  std::vector<int> runs;
  const int y = image.height() / 2;
  bool dark = false;
  int length = 0;
  for (int x = 0; x < image.width(); ++x) {
    const bool d = qGray(image.pixel(x, y)) < 128;
    if (runs.empty() && length == 0 && !d) continue;
    if (d == dark || length == 0) {
      dark = d;
      ++length;
    } else {
      runs.push_back(length);
      dark = d;
      length = 1;
    }
  }
  if (length > 0 && dark) runs.push_back(length);
  return runs;
}

QImage PaintBarCodeImage(const std::u16string& text, double width, double scale) {
  BarCodeView view;
  view.text = text;
  view.abs_left = 10;
  view.abs_top = 5;
  view.width = width;
  view.height = 60;
  QImage image(int((width + 20) * scale), int(70 * scale), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QtViewPainter views;
  views.PaintView(painter, view, scale);
  return image;
}

TEST(Code128Test, PaintedBarsFollowTheModules) {
  const std::u16string text = u"Kx-2024";
  const std::vector<int> modules = Code128BModules(text);
  int total = 20;
  for (int m : modules) total += m;
  for (double scale : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(scale);
    const QImage image = PaintBarCodeImage(text, total * 2 + 7, scale);
    const int module = int((total * 2 + 7) * scale) / total;
    std::vector<int> runs = RunLengths(image);
    ASSERT_EQ(runs.size(), modules.size());
    for (int& r : runs) {
      EXPECT_EQ(r % module, 0);
      r /= module;
    }
    EXPECT_EQ(runs, modules);
  }
}

TEST(Code128Test, ScannerReadsThePaintedSymbol) {
  KX_REQUIRE_PROGRAM("zbarimg");
  test::TempDir dir;
  for (const std::u16string text : {u"Kestrolux", u"CERT-0042/B", u"a b~c{}"}) {
    const QImage image = PaintBarCodeImage(text, 400, 2);
    const auto path = (dir / "code.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    const auto r = test::RunCommand({"zbarimg", "--quiet", "--raw", "-Sdisable", "-Scode128.enable", path});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // zbarimg may print notices of its own before the decoded text.
    const std::string expected = QString::fromStdU16String(text).toStdString() + "\n";
    ASSERT_GE(r.out.size(), expected.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected) << r.out;
    EXPECT_TRUE(r.out.size() == expected.size() || r.out[r.out.size() - expected.size() - 1] == '\n') << r.out;
  }
}

// The check character of a long text (its sum wraps 103 many times), as a real
// reader computes it; zbar reads up to some hundred characters.
TEST(Code128Test, ScannerReadsALongSymbol) {
  KX_REQUIRE_PROGRAM("zbarimg");
  test::TempDir dir;
  std::u16string text;
  for (std::size_t i = 0; i < 200; ++i) text += static_cast<char16_t>(u'!' + (i * 7) % 94);
  int total = 20;
  for (int m : Code128BModules(text)) total += m;
  const QImage image = PaintBarCodeImage(text, 2 * total, 1);
  const auto path = (dir / "long.png").string();
  ASSERT_TRUE(image.save(QString::fromStdString(path)));
  const auto r = test::RunCommand({"zbarimg", "--quiet", "--raw", "-Sdisable", "-Scode128.enable", path});
  EXPECT_EQ(r.exit_code, 0) << r.out.substr(0, 300);
  EXPECT_NE(r.out.find(QString::fromStdU16String(text).toStdString() + "\n"), std::string::npos)
      << r.out.substr(0, 300);
}

// The preview shows the fill of a bar code it cannot draw; the export's road says why.
TEST(Code128Test, ExportRoadRefusesTextTheSymbolCannotHold) {
  const QImage preview = PaintBarCodeImage(u"caf\u00e9", 300, 1);
  for (int x = 0; x < preview.width(); ++x) ASSERT_GT(qGray(preview.pixel(x, preview.height() / 2)), 128) << x;

  BarCodeView view;
  view.name = "Code\x1B" "1";
  view.text = u"caf\u00e9";
  view.width = 300;
  view.height = 60;
  std::vector<std::uint8_t> pixels(300 * 3 * 60);
  RgbBitmap canvas{300, 60, 300 * 3, pixels.data()};
  QtViewPainter painter;
  try {
    painter.Draw(view, canvas, 1, 1, 0, 0, FramePainting::kPainted);
    ADD_FAILURE() << "no error";
  } catch (const ViewPaintError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The bar code of view \"Code\\e1\" cannot be drawn: its text has U+00E9 at character 4, which Code "
              "128 code set B cannot encode (it takes U+0020 to U+007F only)");
  }
}

}  // namespace
}  // namespace kx::report::render
