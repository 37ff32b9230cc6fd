// Text that shrinks to fit its box: the size and the lines every device draws, for
// a box like the certificate's name memo.

#include "report/memo_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "report/memo_layout.h"
#include "tests/support/case_name.h"

namespace kx::report {
namespace {

// The certificate's name memo: 600.9 x 37.8 pixels, Arial bold 24 pixels (18 points),
// centred, word wrap on.
MemoView NameBox(std::u16string text) {
  MemoView m;
  m.name = "NameMemo";
  m.abs_left = m.left = 189.96214761;
  m.abs_top = m.top = 260.78757;
  m.width = 600.94527;
  m.height = 37.7953;
  m.font.name = u"Arial";
  m.font.height = -24;
  m.font.style = kFsBold;
  m.h_align = HAlign::kCenter;
  m.fit = TextFit::kShrink;
  m.text = std::move(text);
  return m;
}

// Whether `lines` set at `points` stay inside the box, measured by the layout object
// at that very size: the room it breaks lines in, both ends of each line where the
// placement puts it, and the line heights within the box's height.
bool Fits(const MemoView& m, const std::vector<std::u16string>& lines, double points) {
  DrawText& text = DrawText::Shared();
  DrawTextLock lock(text);
  text.SetFont(m.font, points / m.font.Size());
  text.SetOptions(false, false, false, false, true, true, 0);
  text.SetGaps(0, m.char_spacing, m.line_spacing);
  const double lh = text.LineHeight();
  const MemoPlacement<double> place{m, lh, static_cast<int>(lines.size())};
  if (lines.size() > 1 && static_cast<double>(lines.size()) * lh > place.TextBoxHeight() - 2 * m.gap_y) return false;
  const double lo = m.abs_left + m.gap_x, hi = m.abs_left + place.TextBoxWidth() - m.gap_x;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text.SetText(std::vector<std::u16string>{lines[i]});
    const double w = text.CalcWidth();
    const double x = place.Unrotated(static_cast<int>(i), w).x;
    if (w > MemoTextRect(m).Width() || x < lo || x + w > hi) return false;
  }
  return true;
}

// Every way of setting `name` on two lines, broken at one of its spaces.
std::vector<std::vector<std::u16string>> TwoLineForms(const std::u16string& name) {
  std::vector<std::vector<std::u16string>> forms;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    if (name[i] == u' ') forms.push_back({name.substr(0, i), name.substr(i + 1)});
  }
  return forms;
}

struct FitCase {
  const char* name;
  std::u16string text;
  double char_spacing;
  bool shrunk;
  std::size_t lines;
};

class MemoFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(MemoFitTest, LargestSizeThatKeepsTheWholeTextInsideTheBox) {
  const FitCase& c = GetParam();
  MemoView m = NameBox(c.text);
  m.char_spacing = c.char_spacing;

  MemoFit fit;
  std::vector<std::u16string> lines;
  double line_height = 0, designed_line_height = 0;
  {
    DrawText& text = DrawText::Shared();
    DrawTextLock lock(text);
    LayOutMemo(text, m);
    designed_line_height = text.LineHeight();
    fit = LayOutFittedMemo(text, m);
    lines = text.lines();
    line_height = text.LineHeight();
  }
  std::printf("%s: %.2f pt (%.1f %%), %zu line(s)\n", c.name, fit.points, fit.scale * 100, lines.size());
  EXPECT_EQ(fit.shrunk(), c.shrunk) << fit.points;
  ASSERT_EQ(lines.size(), c.lines);
  EXPECT_LE(fit.scale, 1.0);
  EXPECT_DOUBLE_EQ(fit.scale, fit.points / 18);
  // Whole hundredths of a point, as the PDF writes them.
  EXPECT_NEAR(fit.points * 100, std::round(fit.points * 100), 1e-6);
  // The layout object is left at the fitted size.
  EXPECT_NEAR(line_height - m.line_spacing, (designed_line_height - m.line_spacing) * fit.scale, 1e-9);

  // Nothing of the text is lost, and two lines only below 60 %.
  EXPECT_EQ(lines.size() == 1 ? lines[0] : lines[0] + u" " + lines[1], c.text);
  if (fit.scale >= kTwoLineShare) {
    EXPECT_EQ(lines.size(), 1u);
  }

  EXPECT_TRUE(Fits(m, lines, fit.points)) << fit.points;
  if (fit.shrunk()) {
    // One hundredth of a point more and no form fits: neither one line nor, below
    // 60 %, any two-line break.
    const double more = fit.points + 0.01;
    EXPECT_FALSE(Fits(m, {c.text}, more)) << more;
    if (more / 18 < kTwoLineShare) {
      for (const auto& form : TwoLineForms(c.text)) {
        EXPECT_FALSE(Fits(m, form, more)) << more;
      }
    }
  }

  // The command lines' line: exactly when below 60 %.
  const std::string warning = ShrinkWarning(m, fit);
  if (fit.scale < kTwoLineShare) {
    EXPECT_NE(warning.find("\"NameMemo\""), std::string::npos) << warning;
    const std::string percent = std::to_string(static_cast<int>(std::floor(fit.scale * 100))) + " %";
    EXPECT_NE(warning.find(percent), std::string::npos) << warning;
  } else {
    EXPECT_EQ(warning, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    NameBox, MemoFitTest,
    ::testing::Values(
        FitCase{"ShortNameUnchanged", u"JOHN SMITH", 0, false, 1},
        FitCase{"TwentyTwoCharacters", u"ALEXANDRA PAPADOPOULOS", 0, false, 1},
        FitCase{"FortyOneCharacters", u"ALEXANDRA KONSTANTINOPOULOU-PAPADIMITRIOU", 0, true, 1},
        FitCase{"FortyFiveCharacters", u"BARTHOLOMEW FITZGERALD-WORTHINGTON MONTGOMERY", 0, true, 1},
        FitCase{"EightyCharacters", u"MARIA DEL CARMEN FERNANDEZ-GUTIERREZ DE LOS SANTOS Y GARCIA DE LA VEGA Y MONTOYA",
                0, true, 2},
        FitCase{"HundredCharacters",
                u"ADOLPH BLAINE CHARLES DAVID EARL FREDERICK GERALD HUBERT IRVIN JOHN KENNETH LLOYD MARTIN NERO "
                u"OLIVER",
                0, true, 2},
        FitCase{"HundredTwentyCharacters",
                u"PABLO DIEGO JOSE FRANCISCO DE PAULA JUAN NEPOMUCENO MARIA DE LOS REMEDIOS CIPRIANO DE LA "
                u"SANTISIMA TRINIDAD RUIZ PICASSO",
                0, true, 2},
        FitCase{"OneWordOfSixty", u"WOLFESCHLEGELSTEINHAUSENBERGERDORFFWELCHEVORALTERNWARENGEWIS", 0, true, 1},
        FitCase{"CharacterSpacing", u"ALEXANDRA KONSTANTINOPOULOU-PAPADIMITRIOU", 3, true, 1}),
    kx::test::CaseName());

TEST(MemoFitTest, WithoutShrinkALongNameWrapsAsBefore) {
  MemoView m = NameBox(u"ALEXANDRA KONSTANTINOPOULOU-PAPADIMITRIOU");
  m.fit = TextFit::kNone;
  DrawText& text = DrawText::Shared();
  DrawTextLock lock(text);
  LayOutMemo(text, m);
  const std::vector<std::u16string> wrapped = text.lines();
  const double line_height = text.LineHeight();
  const MemoFit fit = LayOutFittedMemo(text, m);
  EXPECT_FALSE(fit.shrunk());
  EXPECT_EQ(fit.points, 18);
  EXPECT_EQ(text.lines(), wrapped);
  EXPECT_EQ(wrapped.size(), 2u);
  EXPECT_EQ(text.LineHeight(), line_height);
}

TEST(MemoFitTest, TheTextsOwnLinesStayWholeAndShrinkTogether) {
  MemoView m = NameBox(u"ALEXANDRA KONSTANTINOPOULOU-PAPADIMITRIOU\r\nJO");
  m.height = 80;
  DrawText& text = DrawText::Shared();
  DrawTextLock lock(text);
  const MemoFit fit = LayOutFittedMemo(text, m);
  EXPECT_TRUE(fit.shrunk());
  EXPECT_EQ(text.lines(), (std::vector<std::u16string>{u"ALEXANDRA KONSTANTINOPOULOU-PAPADIMITRIOU", u"JO"}));
}

TEST(MemoFitTest, TwoLinesNeedTheBoxHeight) {
  // A box too low for two lines keeps the longest name on one line, however small.
  MemoView m = NameBox(u"PABLO DIEGO JOSE FRANCISCO DE PAULA JUAN NEPOMUCENO MARIA DE LOS REMEDIOS CIPRIANO DE LA "
                       u"SANTISIMA TRINIDAD RUIZ PICASSO");
  m.height = 12;
  DrawText& text = DrawText::Shared();
  DrawTextLock lock(text);
  const MemoFit fit = LayOutFittedMemo(text, m);
  EXPECT_LT(fit.scale, 0.4);
  EXPECT_EQ(text.lines().size(), 1u);
}

}  // namespace
}  // namespace kx::report
