// QR symbols from libqrencode: sizes, versions, what does not fit, and a symbol a
// reader decodes; the runs and the placement both drawing roads take.

#include "report/qr_symbol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "tests/support/case_name.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::report {
namespace {

using ::testing::HasSubstr;

// The symbol as a grey map a reader can take: `scale` pixels a module, four light
// modules around it.
std::string Pgm(const QrSymbol& symbol, int scale) {
  // The symbol plus four light modules on each side, times the scale: a 21-module symbol at scale
  // 4 gives (21 + 8) * 4 = 116 pixels.
  const int side = (symbol.size + 8) * scale;
  // A binary PGM header (P5, width, height, maximum grey 255), followed by one byte per pixel.
  std::string bytes = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Removing the four-module quiet zone makes rows and columns outside the symbol negative or
      // at least `size`, so those pixels stay light.
      const int row = y / scale - 4, column = x / scale - 4;
      const bool inside = row >= 0 && row < symbol.size && column >= 0 && column < symbol.size;
      // A dark module becomes 0 (black) and any other pixel becomes 255 (white).
      bytes += static_cast<char>(inside && symbol.Dark(row, column) ? 0 : 255);
    }
  }
  return bytes;
}

TEST(QrSymbolTest, ReaderDecodesTheTextWithItsCase) {
  KX_REQUIRE_PROGRAM("zbarimg");
  // Digits and capitals take the dense modes, the rest stays bytes; the case must survive.
  const std::u16string text = u"HTTPS://Example.org/v?id=0123456789&n=\u0416\u0435\u043D\u044F";
  // Version 0 lets the encoder choose the version.
  const QrEncoding encoding = EncodeQr(text, QrErrorCorrection::kQ, 0);
  ASSERT_EQ(encoding.problem, "");
  test::TempDir dir;
  test::WriteFile(dir / "symbol.pgm", Pgm(encoding.symbol, 4));
  // --raw prints only the decoded text, which the test compares after converting its own text to
  // UTF-8 with a newline added.
  const auto r = test::RunCommand({"zbarimg", "--raw", "-q", "--nodbus", (dir / "symbol.pgm").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, platform::Utf16ToUtf8(text) + "\n");
}

struct SizeCase {
  const char* name;
  int version;
  QrErrorCorrection level;
};

class FixedVersionTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FixedVersionTest, HasSeventeenPlusFourModulesPerVersion) {
  const SizeCase& c = GetParam();
  const QrEncoding encoding = EncodeQr(u"A", c.level, c.version);
  ASSERT_EQ(encoding.problem, "");
  EXPECT_EQ(encoding.symbol.version, c.version);
  // 17 + 4 * version: version 1 gives 21, version 40 gives 177.
  EXPECT_EQ(encoding.symbol.size, 17 + 4 * c.version);
  // One entry per module, size * size in all.
  EXPECT_EQ(encoding.symbol.modules.size(), static_cast<std::size_t>(encoding.symbol.size * encoding.symbol.size));
}

INSTANTIATE_TEST_SUITE_P(QrSymbol, FixedVersionTest,
                         ::testing::Values(SizeCase{"V1", 1, QrErrorCorrection::kM},
                                           SizeCase{"V2H", 2, QrErrorCorrection::kH},
                                           SizeCase{"V7L", 7, QrErrorCorrection::kL},
                                           SizeCase{"V40Q", 40, QrErrorCorrection::kQ}),
                         test::CaseName());

TEST(QrSymbolTest, AutomaticVersionIsTheSmallestThatHoldsTheText) {
  EXPECT_EQ(EncodeQr(u"A", QrErrorCorrection::kM, 0).symbol.size, 21);
  int last = 0;
  // Each longer text must need a strictly higher version than the shorter one before it.
  for (const std::size_t length : {10, 100, 500, 1500}) {
    const std::u16string text(length, u'x');
    const QrEncoding encoding = EncodeQr(text, QrErrorCorrection::kM, 0);
    ASSERT_EQ(encoding.problem, "") << length;
    EXPECT_GT(encoding.symbol.version, last) << length;
    last = encoding.symbol.version;
    // One version less does not hold it: that is what smallest means.
    const QrEncoding smaller = EncodeQr(text, QrErrorCorrection::kM, last - 1);
    // When the smallest version is 1, last - 1 is 0, which means an automatic version, so there is
    // nothing to check.
    if (last > 1) {
      EXPECT_THAT(smaller.problem, HasSubstr("it needs version " + std::to_string(last))) << length;
    }
  }
}

TEST(QrSymbolTest, HigherLevelsNeedLargerSymbols) {
  // The same 200 bytes need a strictly larger version at each level, from L through M and Q to H.
  const std::u16string text(200, u'x');
  int last = 0;
  for (const auto level :
       {QrErrorCorrection::kL, QrErrorCorrection::kM, QrErrorCorrection::kQ, QrErrorCorrection::kH}) {
    const int version = EncodeQr(text, level, 0).symbol.version;
    EXPECT_GT(version, last) << QrLevelName(level);
    last = version;
  }
}

// One refused case: the text, level and version, and the whole message EncodeQr must return.
struct ProblemCase {
  const char* name;
  std::u16string text;
  QrErrorCorrection level;
  int version;
  std::string problem;  // the whole text
};

class QrProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(QrProblemTest, IsNamed) {
  const ProblemCase& c = GetParam();
  const QrEncoding encoding = EncodeQr(c.text, c.level, c.version);
  EXPECT_EQ(encoding.problem, c.problem);
  // A refused text gives a symbol of size 0 with no modules.
  EXPECT_EQ(encoding.symbol.size, 0);
  EXPECT_TRUE(encoding.symbol.modules.empty());
}

// Sizes are counted in UTF-8 bytes. Character positions count code points from 1, so in
// "\U0001F600\0" the NUL is at 2.
INSTANTIATE_TEST_SUITE_P(
    QrSymbol, QrProblemTest,
    ::testing::Values(
        // Version 1 at M holds 14 bytes, 2 holds 26: the library would quietly take version 3.
        ProblemCase{"FixedVersionTooSmall", std::u16string(30, u'x'), QrErrorCorrection::kM, 1,
                    "its text (30 bytes in UTF-8) does not fit a version 1 QR code at error correction level M; "
                    "it needs version 3"},
        ProblemCase{"FixedVersionTooSmallEvenForTheLargest", std::u16string(2400, u'x'), QrErrorCorrection::kH, 10,
                    "its text (2400 bytes in UTF-8) does not fit a version 10 QR code at error correction level H; "
                    "it does not fit even version 40"},
        // Version 40 at L holds 2953 bytes: one more does not fit.
        ProblemCase{"OneByteOverVersion40", std::u16string(2954, u'x'), QrErrorCorrection::kL, 0,
                    "its text (2954 bytes in UTF-8) does not fit the largest QR code (version 40) at error "
                    "correction level L"},
        ProblemCase{"FarTooLong", std::u16string(100000, u'7'), QrErrorCorrection::kL, 0,
                    "its text (100000 bytes in UTF-8) does not fit the largest QR code (version 40) at error "
                    "correction level L"},
        ProblemCase{"Nul", std::u16string(u"ab\0c", 4), QrErrorCorrection::kM, 0,
                    "its text has U+0000 at character 3, which a QR code cannot hold (a NUL character)"},
        ProblemCase{"NulAfterAnEmoji", std::u16string(u"\U0001F600\0", 3), QrErrorCorrection::kM, 0,
                    "its text has U+0000 at character 2, which a QR code cannot hold (a NUL character)"},
        ProblemCase{"LoneSurrogate",
                    std::u16string(u"a\xD800"
                                   u"b"),
                    QrErrorCorrection::kM, 0,
                    "its text has U+D800 at character 2, half of a surrogate pair without its other half"},
        ProblemCase{"Empty", u"", QrErrorCorrection::kM, 0,
                    "its text is empty, and a QR code needs at least one character"}),
    test::CaseName());

TEST(QrSymbolTest, Version40HoldsItsFullCapacity) {
  // 2953 bytes at level L exactly fills version 40, whose side is 177 modules.
  const QrEncoding encoding = EncodeQr(std::u16string(2953, u'x'), QrErrorCorrection::kL, 0);
  ASSERT_EQ(encoding.problem, "");
  EXPECT_EQ(encoding.symbol.version, 40);
  EXPECT_EQ(encoding.symbol.size, 177);
}

TEST(QrSymbolTest, RunsCoverExactlyTheDarkModulesAndAreWhole) {
  const QrSymbol symbol = EncodeQr(u"https://example.org/verify/A-1042", QrErrorCorrection::kM, 0).symbol;
  ASSERT_GT(symbol.size, 0);
  std::vector<std::uint8_t> covered(symbol.modules.size(), 0);
  const QrRun* previous = nullptr;
  for (const QrRun& run : DarkRuns(symbol)) {
    ASSERT_GT(run.length, 0);
    // Counts how many runs cover each module, at row * size + column + k.
    for (int k = 0; k < run.length; ++k) covered[static_cast<std::size_t>(run.row * symbol.size + run.column + k)]++;
    // Runs of a row are apart: two that touched would be one.
    if (previous && previous->row == run.row) {
      // The next run starts at least one module past the end of the previous one.
      EXPECT_GT(run.column, previous->column + previous->length);
    }
    // Each run ends at a light module or the edge.
    const int end = run.column + run.length;
    if (end < symbol.size) {
      EXPECT_FALSE(symbol.Dark(run.row, end));
    }
    previous = &run;
  }
  // Equal to the 0/1 module map: every dark module is covered exactly once and no light one is
  // covered.
  EXPECT_EQ(covered, symbol.modules);
}

TEST(QrSymbolTest, PlacementIsTheLargestCentredSquare) {
  QrSymbol symbol;
  symbol.size = 21;
  // Wide box: the height decides; 21 + 2 * 4 = 29 modules across 58 pixels.
  QrPlacement p = PlaceQr(symbol, 4, 10, 20, 100, 58);
  EXPECT_DOUBLE_EQ(p.module, 2);
  EXPECT_DOUBLE_EQ(p.left, 10 + 21 + 8);
  EXPECT_DOUBLE_EQ(p.top, 20 + 8);
  // Tall box without a quiet zone: the width decides.
  p = PlaceQr(symbol, 0, 0, 0, 42, 100);
  EXPECT_DOUBLE_EQ(p.module, 2);
  EXPECT_DOUBLE_EQ(p.left, 0);
  EXPECT_DOUBLE_EQ(p.top, 29);
}

}  // namespace
}  // namespace kx::report
