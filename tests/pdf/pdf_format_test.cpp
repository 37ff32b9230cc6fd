/*
 * Checks the text forms the PDF writer puts into content streams. These are numbers with two
 * decimals rounded half away from zero, RGB colours, dash patterns, operator lines, and the
 * mapping of report pixels to page points. PdfNumber has a fast path that a seeded random loop
 * compares against PdfNumberExactForTesting, the decimal rule it has to match. ColorCache is used
 * across several calls, so a colour formatted again after black or white must give the same text.
 */
#include "pdf/pdf_format.h"

#include <gtest/gtest.h>

#include <random>

#include "pdf/content_stream.h"
#include "tests/support/case_name.h"

namespace kx::pdf {
namespace {

struct NumberCase {
  const char* name;
  Real value;
  const char* text;
};

class PdfNumberTableTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PdfNumberTableTest, FormatsWithTwoDecimalsAndItsRoundingRule) {
  EXPECT_EQ(PdfNumber(GetParam().value), GetParam().text) << static_cast<double>(GetParam().value);
}

// Ties round away from zero in both signs (1.125 gives 1.13, -0.375 gives -0.38). A negative value
// that rounds to zero prints as 0.00 with no minus sign. 99.995 carries into a new integer digit,
// giving 100.00.
INSTANTIATE_TEST_SUITE_P(
    Values, PdfNumberTableTest,
    ::testing::Values(NumberCase{"Zero", 0, "0.00"}, NumberCase{"OneDecimal", 12.5, "12.50"},
                      NumberCase{"NegativeInteger", -3, "-3.00"}, NumberCase{"RoundsUp", 595.2756L, "595.28"},
                      NumberCase{"Tie", 1.125L, "1.13"}, NumberCase{"NegativeTie", -0.375L, "-0.38"},
                      NumberCase{"PositiveTie", 0.375L, "0.38"}, NumberCase{"SmallNegativeIsZero", -0.004L, "0.00"},
                      NumberCase{"NegativeHalfHundredth", -0.005L, "-0.01"},
                      NumberCase{"HalfHundredth", 0.005L, "0.01"},
                      NumberCase{"BelowHalfHundredth", 0.0049L, "0.00"},
                      NumberCase{"CarryIntoANewDigit", 99.995L, "100.00"},
                      NumberCase{"NegativeCarry", -99.995L, "-100.00"}, NumberCase{"Tiny", 1e-20L, "0.00"},
                      NumberCase{"Large", 123456789.125L, "123456789.13"},
                      NumberCase{"ComputedPoints", 0.75L * 100 + 0.5L, "75.50"},
                      NumberCase{"PageHeightLessAHalf", 792 - 0.5L, "791.50"},
                      NumberCase{"ComputedNegativeHalf", 792 - 0.5L - 792, "-0.50"}),
    kx::test::CaseName());

TEST(PdfNumberTest, RoundsTheEighteenDigitDecimalNotTheBinaryValue) {
  // 2.675 has no exact binary form; in extended precision its 18-digit decimal is 2.67500000000000000.
  EXPECT_EQ(PdfNumber(2.675L), "2.68");
  // A value computed as 0.75 * 1.5 is exactly 1.125.
  EXPECT_EQ(PdfNumber(Real(0.75) * Real(1.5)), "1.13");
}

TEST(PdfNumberTest, FastPathAgreesWithTheDecimalRule) {
  // The fixed seed makes the 200000 trials repeat exactly, so a failing value prints the same on
  // every run.
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> wide(-5000, 5000);
  std::uniform_int_distribution<int> thousandths(-5000000, 5000000);
  for (int i = 0; i < 200000; ++i) {
    const Real a = wide(random);
    ASSERT_EQ(PdfNumber(a), PdfNumberExactForTesting(a)) << static_cast<double>(a);
    // Values at and next to ties, as report arithmetic makes them.
    const Real tie = Real(thousandths(random)) / 1000;
    ASSERT_EQ(PdfNumber(tie), PdfNumberExactForTesting(tie)) << static_cast<double>(tie);
    // 0.75 is the pixel-to-point factor used in PageGeometryTest, so these products look like
    // computed coordinates.
    const Real scaled = Real(0.75) * (Real(thousandths(random)) / 1000);
    ASSERT_EQ(PdfNumber(scaled), PdfNumberExactForTesting(scaled)) << static_cast<double>(scaled);
  }
  // Magnitudes up to about 1.2e11 are checked separately, well outside the ±5000 range the loop
  // draws from.
  for (Real v : {Real(1e9), Real(-1e12), Real(123456789012.345L)}) EXPECT_EQ(PdfNumber(v), PdfNumberExactForTesting(v));
}

// Only pure black and pure white are written as bare integers. Every other colour gets two
// decimals per channel, and kClNone prints as white.
TEST(PdfColorTest, BlackAndWhiteHaveNoDecimals) {
  ColorCache cache;
  EXPECT_EQ(cache.PdfColor(report::kClBlack), "0 0 0");
  EXPECT_EQ(cache.PdfColor(report::kClWhite), "1 1 1");
  EXPECT_EQ(cache.PdfColor(report::kClBlue), "0.00 0.00 1.00");
  EXPECT_EQ(cache.PdfColor(0x808080), "0.50 0.50 0.50");
  EXPECT_EQ(cache.PdfColor(report::kClNone), "1.00 1.00 1.00");
}

TEST(PdfColorTest, CachesTheLastColourAcrossBlackAndWhite) {
  ColorCache cache;
  // 0x0000FF prints as red, so the low byte of a colour value is the red channel.
  EXPECT_EQ(cache.PdfColor(0x0000FF), "1.00 0.00 0.00");
  // A black in between must not change what the next request for the earlier colour returns.
  EXPECT_EQ(cache.PdfColor(0), "0 0 0");
  EXPECT_EQ(cache.PdfColor(0x0000FF), "1.00 0.00 0.00");
}

TEST(PdfColorTest, SystemColourIsConvertedThroughThePalette) {
  ColorCache cache;
  // A system colour is first resolved through the palette; kClBtnFace comes out as 0.94 in each
  // channel.
  EXPECT_EQ(cache.PdfColor(report::kClBtnFace), "0.94 0.94 0.94");
  EXPECT_EQ(cache.PdfColor(report::kClWindowText), "0.00 0.00 0.00");
}

TEST(PdfPageColorTest, UsesTruncatedHundredths) {
  EXPECT_EQ(PdfPageColor(report::kClBlack), "0 0 0");
  EXPECT_EQ(PdfPageColor(report::kClWhite), "1 1 1");
  EXPECT_EQ(PdfPageColor(0x808080), "0.50 0.50 0.50");
  // Channels are truncated, not rounded. Red is 0x80, and 128/255 = 0.501 gives 0.50. Green is
  // 0xFE, and 254/255 = 0.996 gives 0.99. Blue is 0x14, and 20/255 = 0.078 gives 0.07.
  EXPECT_EQ(PdfPageColor(0x14FE80), "0.50 0.99 0.07");
}

TEST(PdfDashTest, PatternsPerStyle) {
  using report::FrameStyle;
  EXPECT_EQ(PdfDash(FrameStyle::kSolid, 1), "[] 0 d");
  // Lengths scale with the line width. A dash is 6 at width 1 and 12 at width 2, and a dot at
  // width 0.5 is 1 on and 3 off.
  EXPECT_EQ(PdfDash(FrameStyle::kDash, 1), "[6.00 ] 0 d");
  EXPECT_EQ(PdfDash(FrameStyle::kDashDot, 1), "[6.00 6.00 2.00 6.00 ] 0 d");
  EXPECT_EQ(PdfDash(FrameStyle::kDashDotDot, 1), "[6.00 6.00 2.00 6.00 2.00 6.00 ] 0 d");
  EXPECT_EQ(PdfDash(FrameStyle::kDot, 0.5), "[1.00 3.00 ] 0 d");
  EXPECT_EQ(PdfDash(FrameStyle::kDash, 2), "[12.00 ] 0 d");
  // Styles with no dash pattern of their own (double, alternate dot and square) are stroked solid.
  EXPECT_EQ(PdfDash(FrameStyle::kDouble, 3), "[] 0 d");
  EXPECT_EQ(PdfDash(FrameStyle::kAltDot, 3), "[] 0 d");
  EXPECT_EQ(PdfDash(FrameStyle::kSquare, 3), "[] 0 d");
}

TEST(ContentStreamTest, WriteOpJoinsOperandsAndOperator) {
  ContentStream c;
  c.WriteOp("", "S");
  c.WriteOp("1 2", "");
  c.WriteOp("0 0 0", "RG");
  // An empty operand or operator leaves no stray space, and every operation ends with CR LF.
  EXPECT_EQ(c.bytes(), "S\r\n1 2\r\n0 0 0 RG\r\n");
}

TEST(PageGeometryTest, MapsReportPixelsToPoints) {
  PageGeometry g;
  // 816 × 1056 pixels at 0.75 gives a 612 × 792 point page, and a margin of 10 at 0.05 gives 0.5.
  g.width = 816 * Real(0.75);
  g.height = 1056 * Real(0.75);
  g.margin_left = 10 * Real(0.05);
  g.margin_top = 10 * Real(0.05);
  // PdfY counts down from the top edge. Pixel 0 maps to 792 − 0.5 = 791.50, and pixel 1056 maps to
  // 792 − 0.5 − 792 = -0.50.
  EXPECT_EQ(PdfNumber(g.PdfY(0)), "791.50");
  EXPECT_EQ(PdfNumber(g.PdfY(1056)), "-0.50");
  // PdfX adds the left margin: 0.5 + 100 × 0.75 = 75.50.
  EXPECT_EQ(PdfNumber(g.PdfX(100)), "75.50");
  EXPECT_EQ(g.PdfPoint(100, 0), "75.50 791.50");
}

}  // namespace
}  // namespace kx::pdf
