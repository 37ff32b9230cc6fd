// Code 128 symbols: the module patterns of the standard, and a real scanner's reading
// of what the painter draws.

#include "report/render/code128.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "report/render/qt_view_painter.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::report::render {
namespace {

std::vector<int> Widths(const char* digits) {
  std::vector<int> w;
  for (const char* p = digits; *p; ++p) w.push_back(*p - '0');
  return w;
}

std::vector<int> Slice(const std::vector<int>& v, std::size_t from, std::size_t count) {
  return std::vector<int>(v.begin() + static_cast<std::ptrdiff_t>(from),
                          v.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST(Code128Test, ModulesOfAKnownText) {
  // "A0 ~": start B, A (33), 0 (16), space (0), ~ (94), check, stop.
  const std::vector<int> m = Code128BModules(u"A0 ~");
  ASSERT_EQ(m.size(), 6u * 6 + 7);
  EXPECT_EQ(Slice(m, 0, 6), Widths("211214"));    // start B
  EXPECT_EQ(Slice(m, 6, 6), Widths("111323"));    // A
  EXPECT_EQ(Slice(m, 12, 6), Widths("123122"));   // 0
  EXPECT_EQ(Slice(m, 18, 6), Widths("212222"));   // space
  EXPECT_EQ(Slice(m, 24, 6), Widths("131141"));   // ~
  EXPECT_EQ(Slice(m, 36, 7), Widths("2331112"));  // stop
  // Every symbol character is 11 modules wide, the stop 13.
  int sum = 0;
  for (int w : m) sum += w;
  EXPECT_EQ(sum, 11 * 6 + 13);
}

TEST(Code128Test, CheckCharacter) {
  // 104 + 1*48 (P) + 2*42 (J) + 3*42 (J) + 4*17 (1) + 5*18 (2) + 6*19 (3) + 7*35 (C) = 879 = 8*103 + 55.
  const std::vector<int> v = Code128BValues(u"PJJ123C");
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v.front(), 104);
  EXPECT_EQ(v.back(), 55);
}

TEST(Code128Test, TextOutsideCodeSetBGivesNoSymbol) {
  EXPECT_TRUE(Code128BModules(u"caf\u00e9").empty());
  EXPECT_TRUE(Code128BModules(u"tab\there").empty());
  EXPECT_FALSE(Code128BModules(u"").empty());  // start, check and stop alone
}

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

}  // namespace
}  // namespace kx::report::render
