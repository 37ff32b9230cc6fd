// Lines, arrow heads, shapes, check marks, frames and page fills, byte for byte.

#include "pdf/vector_drawing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pdf/box_texts.h"
#include "pdf/page_context.h"
#include "tests/pdf/pdf_test_util.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;

using test::AddView;
using test::ExportToString;
using test::FirstContent;

// Letter portrait without margins: PdfY(y) = 792.00 - 0.75 y (792.0005 exactly).
std::unique_ptr<report::Report> Page() { return test::MakeReport(1, 215.9, 279.4, 0); }

// After the report come page 0, left 100, top 200, width 300 and height 0 px: x = 0.75 × 100 =
// 75.00, right end 0.75 × 400 = 300.00, y = 792 − 150 = 642.00. A default line is solid, black and
// 1 px, which is 0.75 pt.
TEST(VectorDrawingTest, HorizontalLine) {
  auto r = Page();
  AddView<report::LineView>(*r, 0, 100, 200, 300, 0);
  EXPECT_EQ(FirstContent(ExportToString(*r)), "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n75.00 642.00 m\r\n300.00 642.00 l\r\nS\r\n");
}

TEST(VectorDrawingTest, HorizontalLineWithSolidArrowHead) {
  auto r = Page();
  auto& line = AddView<report::LineView>(*r, 0, 100, 200, 300, 0);
  line.arrow_end = true;
  // Length 20 px puts the head's base 15 pt behind the tip (300 − 15 = 285), and width 5 puts each
  // barb 3.75 pt off the line (642 ∓ 3.75). A solid head is a separate path after the shaft, with
  // a round join ("1 j"), filled black and stroked ("b").
  line.arrow_length = 20;
  line.arrow_width = 5;
  line.arrow_solid = true;
  EXPECT_EQ(FirstContent(ExportToString(*r)),
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n75.00 642.00 m\r\n300.00 642.00 l\r\nS\r\n"
            "[] 0 d\r\n285.00 638.25 m\r\n300.00 642.00 l\r\n285.00 645.75 l\r\n1 j\r\n0 0 0 rg\r\nb\r\n");
}

TEST(VectorDrawingTest, OpenArrowAtTheStartOfADashedLine) {
  auto r = Page();
  auto& line = AddView<report::LineView>(*r, 0, 100, 200, 300, 0);
  line.frame.style = report::FrameStyle::kDash;
  line.frame.width = 2;
  line.frame.color = report::kClBlue;
  // Width 2 px becomes 1.50 w, and kDash becomes "[12.00 ] 0 d". The open head repeats that dash,
  // keeps the blue pen and is only stroked. With no length or width set, it is 15 pt long and 3.75
  // pt to each side.
  line.arrow_start = true;
  EXPECT_EQ(FirstContent(ExportToString(*r)),
            "[12.00 ] 0 d\r\n0.00 0.00 1.00 RG\r\n1.50 w\r\n75.00 642.00 m\r\n300.00 642.00 l\r\nS\r\n"
            "[12.00 ] 0 d\r\n90.00 638.25 m\r\n75.00 642.00 l\r\n90.00 645.75 l\r\nS\r\n");
}

TEST(VectorDrawingTest, VerticalArrowBarbsLieOnTheLineSide) {
  auto r = Page();
  auto& down = AddView<report::LineView>(*r, 0, 100, 100, 0, 200);  // tip below the other end
  down.arrow_end = true;
  const std::string content = FirstContent(ExportToString(*r));
  // Tip at y = 792 - 225 = 567.00; the barbs sit 15 points above it.
  EXPECT_THAT(content, HasSubstr("71.25 582.00 m\r\n75.00 567.00 l\r\n78.75 582.00 l\r\nS\r\n"));

  auto r2 = Page();
  auto& up = AddView<report::LineView>(*r2, 0, 100, 100, 0, 200);
  up.arrow_start = true;  // tip above the other end
  const std::string content2 = FirstContent(ExportToString(*r2));
  // Here the tip is the top end, 792 − 75 = 717.00, so the barbs lie 15 points below it, toward
  // the line.
  EXPECT_THAT(content2, HasSubstr("71.25 702.00 m\r\n75.00 717.00 l\r\n78.75 702.00 l\r\nS\r\n"));
}

TEST(VectorDrawingTest, SlopedArrowBarbsArePerpendicular) {
  auto r = Page();
  auto& line = AddView<report::LineView>(*r, 0, 0, 0, 400, 300);
  line.arrow_end = true;
  line.arrow_length = 20;
  line.arrow_width = 4;
  // Width 4 puts the barbs 3 pt off the line: first base − (1.8, 2.4), then base + (1.8, 2.4).
  const std::string content = FirstContent(ExportToString(*r));
  // Tip (300, 567), direction (-0.8, 0.6): base (288, 576); barbs 3 points either side.
  EXPECT_THAT(content, HasSubstr("286.20 573.60 m\r\n300.00 567.00 l\r\n289.80 578.40 l\r\nS\r\n"));
}

TEST(VectorDrawingTest, RectangleWithAndWithoutFill) {
  auto r = Page();
  auto& s = AddView<report::ShapeView>(*r, 0, 0, 0, 100, 50);
  // kClNone still writes a white fill colour, but the rectangle is only stroked. 0x0000FF comes
  // out red and is filled and stroked ("B"). The rectangle's origin is the lower left corner: 792
  // − 0.75 × 50 = 754.50.
  s.color = report::kClNone;
  auto& f = AddView<report::ShapeView>(*r, 0, 0, 0, 100, 50);
  f.color = 0x0000FF;
  EXPECT_EQ(FirstContent(ExportToString(*r)),
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1.00 1.00 1.00 rg\r\n0.00 754.50 \r\n75.00 37.50 re\r\nS\r\n"
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1.00 0.00 0.00 rg\r\n0.00 754.50 \r\n75.00 37.50 re\r\nB\r\n");
}

TEST(VectorDrawingTest, EllipseStartsOnTheRightSide) {
  auto r = Page();
  auto& s = AddView<report::ShapeView>(*r, 0, 0, 0, 100, 50);
  s.shape = report::ShapeKind::kEllipse;
  s.color = report::kClNone;
  const std::string content = FirstContent(ExportToString(*r));
  // PdfPoint(100, 25) and PdfPoint(100, 25 * 1.5522847498) = (75.00, 792.0005 - 29.1053...).
  EXPECT_EQ(content.substr(0, 61), "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1.00 1.00 1.00 rg\r\n75.00 773.25 m\r\n");
  // The first control point lies straight above the start point on the right edge.
  EXPECT_THAT(content, HasSubstr("75.00 773.25 m\r\n75.00 762.90 "));
  EXPECT_EQ(content.substr(content.size() - 3), "S\r\n");
  // The header holds no 'c', so this counts the four curve operators.
  EXPECT_EQ(std::count(content.begin(), content.end(), 'c'), 4);
}

TEST(VectorDrawingTest, RoundRectangleWithCurveZero) {
  auto r = Page();
  auto& s = AddView<report::ShapeView>(*r, 0, 0, 0, 100, 40);
  s.shape = report::ShapeKind::kRoundRectangle;
  // kClWhite, unlike kClNone, prints as "1 1 1 rg" and fills with "B". The path starts where the
  // lower-left corner ends and runs right, up, left and down, one curve after each side.
  s.color = report::kClWhite;
  const std::string content = FirstContent(ExportToString(*r));
  // Corners of 7.48 px (5.61 pt) with control points 3.74 px (2.81 pt) from each corner.
  EXPECT_EQ(content,
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1 1 1 rg\r\n"
            "5.61 762.00 m\r\n69.39 762.00 l\r\n72.20 762.00 75.00 764.81 75.00 767.61 c\r\n"
            "75.00 786.39 l\r\n75.00 789.20 72.20 792.00 69.39 792.00 c\r\n5.61 792.00 l\r\n"
            "2.81 792.00 0.00 789.20 0.00 786.39 c\r\n0.00 767.61 l\r\n0.00 764.81 2.81 762.00 5.61 762.00 c\r\nB\r\n");
}

TEST(VectorDrawingTest, TriangleDiamondAndDiagonals) {
  auto r = Page();
  const report::ShapeKind kinds[] = {report::ShapeKind::kTriangle, report::ShapeKind::kDiamond,
                                     report::ShapeKind::kDiagonal1, report::ShapeKind::kDiagonal2};
  for (auto kind : kinds) {
    auto& s = AddView<report::ShapeView>(*r, 0, 0, 0, 100, 40);
    s.shape = kind;
    s.color = report::kClNone;
  }
  // Every shape is 75.00 by 30.00 pt. The triangle and the diamond are written on one line each
  // and only stroked. The diagonals set no fill: kDiagonal1 rises to the upper right, and
  // kDiagonal2 falls to the lower right.
  EXPECT_EQ(FirstContent(ExportToString(*r)),
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1.00 1.00 1.00 rg\r\n"
            "37.50 792.00 m 75.00 762.00 l 0.00 762.00 l 37.50 792.00 l\r\nS\r\n"
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1.00 1.00 1.00 rg\r\n"
            "37.50 792.00 m 75.00 777.00 l 37.50 762.00 l 0.00 777.00 l 37.50 792.00 l\r\nS\r\n"
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n0.00 762.00 m\r\n75.00 792.00 l\r\nS\r\n"
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n0.00 792.00 m\r\n75.00 762.00 l\r\nS\r\n");
}

TEST(VectorDrawingTest, CheckMarkWithAndWithoutBox) {
  auto r = Page();
  auto& boxed = AddView<report::CheckBoxView>(*r, 0, 0, 0, 40, 40);
  boxed.frame.typ = report::kFtAll;
  auto& plain = AddView<report::CheckBoxView>(*r, 0, 0, 0, 40, 40);
  // Only kFtAll adds a box around the tick; left and top alone draw the tick with no frame.
  plain.frame.typ = report::kFtLeft | report::kFtTop;
  auto& unchecked = AddView<report::CheckBoxView>(*r, 0, 0, 0, 40, 40);
  // An unchecked box writes nothing, so only two blocks follow.
  unchecked.checked = false;
  const std::string tick = "3.75 777.00 m 10.00 769.50 l 22.50 787.71 l \r\n";
  EXPECT_EQ(FirstContent(ExportToString(*r)),
            "[] 0 d\r\n0 0 0 RG\r\n1.50 w\r\n1.00 1.00 1.00 rg\r\n" + tick +
                "0.00 792.00 m 30.00 792.00 l 30.00 764.25 l 0.00 764.25 l 0.00 792.00 l\r\nS\r\n"
                "[] 0 d\r\n0 0 0 RG\r\n1.50 w\r\n1.00 1.00 1.00 rg\r\n" +
                tick + "S\r\n");
}

// A page of its own for the drawing road, as the export gives it.
struct TestPage {
  ContentStream content;
  PageGeometry geometry;
  ColorCache colors;
  // Built from the three members above and declared after them, so they are constructed first.
  PageContext context{content, geometry, colors};
};

TEST(VectorDrawingTest, FrameLinesPerSide) {
  TestPage page;
  report::GenericView v;
  v.frame.typ = report::kFtTop | report::kFtLeft;
  v.frame.SetAll(1, report::kClBlack, report::FrameStyle::kSolid);
  v.frame.left_line = {0x0000FF, report::FrameStyle::kDash, 2};
  // Ready-formatted PDF numbers: the first four act as left x, top y, right x and bottom y.
  const BoxTexts box{"1.00", "9.00", "5.00", "2.00", "4.00", "7.00"};
  DrawFrameLines(page.context, v, box);
  // Top comes before left, and each side writes its own colour, dash and width before its path;
  // 0x0000FF again prints as red.
  EXPECT_EQ(page.content.bytes(),
            "0 0 0 RG\r\n0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n1.00 9.00 m\r\n5.00 9.00 l\r\nS\r\n"
            "1.00 0.00 0.00 RG\r\n[12.00 ] 0 d\r\n1.50 w\r\n1.00 9.00 m\r\n1.00 2.00 l\r\nS\r\n");
}

TEST(VectorDrawingTest, FrameWithoutColourDrawsNothing) {
  TestPage page;
  report::GenericView v;
  v.frame.typ = report::kFtAll;
  // A frame without a colour draws nothing, even the top side, which has a colour of its own.
  v.frame.color = report::kClNone;
  v.frame.top_line.color = report::kClBlue;
  DrawFrameLines(page.context, v, BoxTexts{"1", "2", "3", "4", "5", "6"});
  EXPECT_EQ(page.content.bytes(), "");
}

TEST(VectorDrawingTest, PageFillOfAWhitePage) {
  // A 10 mm margin is 28.35 pt, so the white fill spans 28.35 to 612 − 28.35 = 583.65 across and
  // up to 792 − 28.35 = 763.65.
  auto r = test::MakeReport(1, 215.9, 279.4, 10);
  r->pages[0]->color = report::kClWhite;
  EXPECT_EQ(FirstContent(ExportToString(*r)),
            "0.00 w\r\n1 1 1 RG\r\n1 1 1 rg\r\n28.35 28.35 m\r\n583.65 28.35 l\r\n583.65 763.65 l\r\n"
            "28.35 763.65 l\r\nB\r\n");
}

TEST(VectorDrawingTest, ViewsAreOffsetByTheirPagesMargins) {
  auto r = test::MakeReport(1, 215.9, 279.4, 10);
  // A 100 px line along the view's top, 75 pt long: from 28.85 to 103.85.
  AddView<report::LineView>(*r, 0, 0, 0, 100, 0);
  // 10 mm is 37.7953 px: x = 0.75 * 37.7953 + 0.5; y = 792.0005 - 0.5 - 0.75 * 37.7953.
  EXPECT_EQ(FirstContent(ExportToString(*r)),
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n28.85 763.15 m\r\n103.85 763.15 l\r\nS\r\n");
}

}  // namespace
}  // namespace kx::pdf
