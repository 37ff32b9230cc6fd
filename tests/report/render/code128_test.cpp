// Code 128 symbols: the module patterns of the standard, and a real scanner's reading
// of what the painter draws.

#include "report/render/code128.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "report/render/qt_view_painter.h"
#include "tests/support/case_name.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::report::render {
namespace {

// Turns a string of digits into one width per character, stopping at the terminating NUL, so
// "211214" gives {2, 1, 1, 2, 1, 4}; it expects digits only.
std::vector<int> Widths(const char* digits) {
  std::vector<int> w;
  for (const char* p = digits; *p; ++p) w.push_back(*p - '0');
  return w;
}

// Copies count elements starting at index from, which lets each symbol character be compared on
// its own; from + count must not pass v.size().
std::vector<int> Slice(const std::vector<int>& v, std::size_t from, std::size_t count) {
  return std::vector<int>(v.begin() + static_cast<std::ptrdiff_t>(from),
                          v.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST(Code128Test, ModulesOfAKnownText) {
  // "A0 ~": start B, A (33), 0 (16), space (0), ~ (94), check, stop.
  const std::vector<int> m = Code128BModules(u"A0 ~");
  // Start, four text characters and check make 6 symbol characters of 6 widths each, and the stop
  // has 7, so 36 + 7 = 43 widths.
  ASSERT_EQ(m.size(), 6u * 6 + 7);
  EXPECT_EQ(Slice(m, 0, 6), Widths("211214"));    // start B
  EXPECT_EQ(Slice(m, 6, 6), Widths("111323"));    // A
  EXPECT_EQ(Slice(m, 12, 6), Widths("123122"));   // 0
  EXPECT_EQ(Slice(m, 18, 6), Widths("212222"));   // space
  EXPECT_EQ(Slice(m, 24, 6), Widths("131141"));   // ~
  // Widths 30 to 35 hold the check character, which is left to the check-value test.
  EXPECT_EQ(Slice(m, 36, 7), Widths("2331112"));  // stop
  // Every symbol character is 11 modules wide, the stop 13.
  int sum = 0;
  for (int w : m) sum += w;
  // 6 characters of 11 modules plus a stop of 13 is 79 modules.
  EXPECT_EQ(sum, 11 * 6 + 13);
}

TEST(Code128Test, CheckCharacter) {
  // 104 + 1*48 (P) + 2*42 (J) + 3*42 (J) + 4*17 (1) + 5*18 (2) + 6*19 (3) + 7*35 (C) = 879 = 8*103 + 55.
  const std::vector<int> v = Code128BValues(u"PJJ123C");
  // Start, seven text characters and check give 9 values.
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v.front(), 104);
  EXPECT_EQ(v.back(), 55);
}

TEST(Code128Test, TextOutsideCodeSetBGivesNoSymbol) {
  EXPECT_TRUE(Code128BModules(u"caf\u00e9").empty());
  EXPECT_TRUE(Code128BModules(u"tab\there").empty());
  // Empty text is still a valid symbol, not a refusal.
  EXPECT_FALSE(Code128BModules(u"").empty());  // start, check and stop alone
}

// name labels the case through PrintTo and CaseName, text is the input, and problem is the exact
// message expected.
struct RefusedText {
  const char* name;
  std::u16string text;
  std::string problem;
};

// Lets gtest print a case by its label instead of dumping the UTF-16 text.
void PrintTo(const RefusedText& c, std::ostream* os) { *os << c.name; }

class Code128RefusedTest : public ::testing::TestWithParam<RefusedText> {};

TEST_P(Code128RefusedTest, SaysWhyAndGivesNoSymbol) {
  const RefusedText& c = GetParam();
  // Positions count from 1. A surrogate pair is reported as one code point (U+1F600 at character
  // 2), and a lone surrogate is reported as its own unit.
  EXPECT_EQ(Code128BProblem(c.text), c.problem);
  // A refused text must give neither values nor modules, so no partial symbol can be painted.
  EXPECT_TRUE(Code128BValues(c.text).empty());
  EXPECT_TRUE(Code128BModules(c.text).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Code128, Code128RefusedTest,
    ::testing::Values(
        RefusedText{"Accented", u"caf\u00e9",
                    "its text has U+00E9 at character 4, which Code 128 code set B cannot encode (it takes U+0020 to "
                    "U+007F only)"},
        RefusedText{"Tab", u"tab\there",
                    "its text has U+0009 at character 4, which Code 128 code set B cannot encode (it takes U+0020 to "
                    "U+007F only)"},
        RefusedText{"Nul", std::u16string(1, u'\0'),
                    "its text has U+0000 at character 1, which Code 128 code set B cannot encode (it takes U+0020 to "
                    "U+007F only)"},
        RefusedText{"SurrogatePair", u"x\U0001F600",
                    "its text has U+1F600 at character 2, which Code 128 code set B cannot encode (it takes U+0020 "
                    "to U+007F only)"},
        RefusedText{"LoneSurrogate", u"ab\xD800",
                    "its text has U+D800 at character 3, which Code 128 code set B cannot encode (it takes U+0020 to "
                    "U+007F only)"},
        // The length that used to overflow the check sum.
        RefusedText{"LongerThanTheCap", std::u16string(11408, u'~'),
                    "its text has 11408 characters, more than the 1000 a bar code holds"},
        RefusedText{"OneOverTheCap", std::u16string(kMaxCode128Characters + 1, u'A'),
                    "its text has 1001 characters, more than the 1000 a bar code holds"}),
    kx::test::CaseName());

TEST(Code128Test, LongestTextHasTheWholeCheckSum) {
  // DEL, the highest value (95), everywhere: the sum reaches 95 * 1000 * 1001 / 2 + 104.
  const std::u16string text(kMaxCode128Characters, u'\x7F');
  // An empty problem string means the text is accepted, so exactly the cap is allowed.
  EXPECT_EQ(Code128BProblem(text), "");
  const std::vector<int> v = Code128BValues(text);
  // Start, 1000 characters and check give 1002 values.
  ASSERT_EQ(v.size(), kMaxCode128Characters + 2);
  // Weight i times value 95 for i = 1..1000 gives 95 * 500500 = 47547500, plus 104 for start B
  // gives 47547604, which mod 103 is 23.
  const long long sum = 104 + 95LL * 1000 * 1001 / 2;
  EXPECT_EQ(v.back(), static_cast<int>(sum % 103));
  // 6 * 1002 + 7 = 6019 widths.
  EXPECT_EQ(Code128BModules(text).size(), 6 * (kMaxCode128Characters + 2) + 7);
}

// Bar and space widths along the middle row of a painted symbol, from the first bar.
std::vector<int> RunLengths(const QImage& image) {
  std::vector<int> runs;
  const int y = image.height() / 2;
  bool dark = false;
  int length = 0;
  for (int x = 0; x < image.width(); ++x) {
    const bool d = qGray(image.pixel(x, y)) < 128;
    // Light pixels before the first bar are skipped until a run has started.
    if (runs.empty() && length == 0 && !d) continue;
    // length == 0 only on the first dark pixel, which opens the first run.
    if (d == dark || length == 0) {
      dark = d;
      ++length;
    } else {
      runs.push_back(length);
      dark = d;
      length = 1;
    }
  }
  // A final light run (the margin after the stop) is dropped, so the runs alternate bar, space and
  // end on a bar, like the module list.
  if (length > 0 && dark) runs.push_back(length);
  return runs;
}

// The image is the view's width plus 20 by 70 report units, all times scale, and the view sits at
// (10, 5), leaving 10 units of white on each side.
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
  // The symbol's modules plus 20. For "Kx-2024", 9 characters of 11 plus a 13-module stop is 112,
  // so total is 132.
  int total = 20;
  for (int m : modules) total += m;
  for (double scale : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(scale);
    // A width of 2 * total + 7 (271 here) is not a whole multiple of total. Integer division then
    // gives 2, 4 and 6 pixels per module at scales 1, 2 and 3.
    const QImage image = PaintBarCodeImage(text, total * 2 + 7, scale);
    const int module = int((total * 2 + 7) * scale) / total;
    std::vector<int> runs = RunLengths(image);
    // Each module width is one bar or one space, so the run count must equal the module count.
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
  // Upper and lower case, digits, space and the punctuation ~ { } / - all lie within code set B.
  for (const std::u16string text : {u"Kestrolux", u"CERT-0042/B", u"a b~c{}"}) {
    const QImage image = PaintBarCodeImage(text, 400, 2);
    const auto path = (dir / "code.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    // All symbologies are disabled and then Code 128 alone is enabled. --raw prints only the data,
    // one line per symbol.
    const auto r = test::RunCommand({"zbarimg", "--quiet", "--raw", "-Sdisable", "-Scode128.enable", path});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // zbarimg may print notices of its own before the decoded text.
    const std::string expected = QString::fromStdU16String(text).toStdString() + "\n";
    ASSERT_GE(r.out.size(), expected.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected) << r.out;
    // The decoded text must be a whole last line: either the entire output or preceded by a line
    // break.
    EXPECT_TRUE(r.out.size() == expected.size() || r.out[r.out.size() - expected.size() - 1] == '\n') << r.out;
  }
}

// The check character of a long text (its sum wraps 103 many times), as a real
// reader computes it; zbar reads up to some hundred characters.
TEST(Code128Test, ScannerReadsALongSymbol) {
  KX_REQUIRE_PROGRAM("zbarimg");
  test::TempDir dir;
  std::u16string text;
  // Characters run from '!' (33) through '~' (126). Since 7 and 94 share no factor, 94 successive
  // ones are all distinct, e.g. i = 14 gives 98 % 94 = 4, which is '%'.
  for (std::size_t i = 0; i < 200; ++i) text += static_cast<char16_t>(u'!' + (i * 7) % 94);
  int total = 20;
  for (int m : Code128BModules(text)) total += m;
  // Twice the module count plus 20, at scale 1, gives about two pixels per module.
  const QImage image = PaintBarCodeImage(text, 2 * total, 1);
  const auto path = (dir / "long.png").string();
  ASSERT_TRUE(image.save(QString::fromStdString(path)));
  const auto r = test::RunCommand({"zbarimg", "--quiet", "--raw", "-Sdisable", "-Scode128.enable", path});
  EXPECT_EQ(r.exit_code, 0) << r.out.substr(0, 300);
  // Only requires the text followed by a newline somewhere in the output.
  EXPECT_NE(r.out.find(QString::fromStdU16String(text).toStdString() + "\n"), std::string::npos)
      << r.out.substr(0, 300);
}

// The preview shows the fill of a bar code it cannot draw; the export's road says why.
TEST(Code128Test, ExportRoadRefusesTextTheSymbolCannotHold) {
  const QImage preview = PaintBarCodeImage(u"caf\u00e9", 300, 1);
  // No pixel on the middle row may be dark, so the refused text leaves no bars at all.
  for (int x = 0; x < preview.width(); ++x) ASSERT_GT(qGray(preview.pixel(x, preview.height() / 2)), 128) << x;

  BarCodeView view;
  // The literal is split so that '1' is not read as another hex digit of the escape. The expected
  // message shows the ESC character as \e.
  view.name = "Code\x1B" "1";
  view.text = u"caf\u00e9";
  view.width = 300;
  view.height = 60;
  // 300 columns of 3 bytes each over 60 rows. The RgbBitmap takes width, height, bytes per line
  // and the buffer.
  std::vector<std::uint8_t> pixels(300 * 3 * 60);
  RgbBitmap canvas{300, 60, 300 * 3, pixels.data()};
  QtViewPainter painter;
  try {
    painter.Draw(view, canvas, 1, 1, 0, 0, FramePainting::kPainted);
    // Reached only if Draw returned instead of throwing ViewPaintError.
    ADD_FAILURE() << "no error";
  } catch (const ViewPaintError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The bar code of view \"Code\\e1\" cannot be drawn: its text has U+00E9 at character 4, which Code "
              "128 code set B cannot encode (it takes U+0020 to U+007F only)");
  }
}

}  // namespace
}  // namespace kx::report::render
