// The text layout object: where lines break and how wide and high they are.

#include "report/draw_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/font_face.h"
#include "platform/shaping.h"
#include "tests/support/case_name.h"

namespace kx::report {
namespace {

// Each test starts from Arial at font height -16 in a 200-pixel-wide box at (10, 20). Tests that
// change a setting call SetText again before they read the lines.
class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_.name = u"Arial";
    font_.height = -16;
    text_.SetFont(font_);
    // Arguments as the tests below use them: word wrap, HTML tags, right to left, word break, two
    // flags left on, and the rotation in degrees.
    text_.SetOptions(true, false, false, false, true, true, 0);
    // Arguments as the tests use them: paragraph gap, character spacing, line spacing.
    text_.SetGaps(0, 0, 2);
    SetWidth(200);
  }
  void SetWidth(int width, int height = 100) {
    // The same rectangle, anchored at (10, 20), is passed for both rectangle arguments.
    const TextRect rect{10, 20, 10 + width, 20 + height};
    text_.SetDimensions(1, 1, 1, rect, rect);
  }
  // Width of a text from the shaper alone, at the font's pixel em.
  double ShapedWidth(std::u16string_view s) {
    platform::Shaper shaper(platform::FontFace::Open({u"Arial"}));
    // Scales the advance by 16 / 1000, for the 16-pixel font, so an advance of 1500 gives 24.0
    // pixels.
    return static_cast<double>(shaper.LineAdvance(s, false)) * 16 / 1000.0;
  }

  DrawText text_;
  ReportFont font_;
};

struct LineBreakCase {
  const char* name;
  std::u16string text;
  std::vector<std::u16string> lines;
};

class LineBreakTest : public DrawTextTest, public ::testing::WithParamInterface<LineBreakCase> {};

TEST_P(LineBreakTest, SplitsAtExplicitLineBreaks) {
  // CR LF, a lone LF and a lone CR each end a line. A final break adds no empty line, an empty
  // text gives no lines, and blanks alone make a line.
  text_.SetText(GetParam().text);
  EXPECT_EQ(text_.lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(DrawText, LineBreakTest,
                         ::testing::Values(LineBreakCase{"Empty", u"", {}}, LineBreakCase{"OneBreak", u"\r\n", {u""}},
                                           LineBreakCase{"TrailingBreak", u"A\r\n", {u"A"}},
                                           LineBreakCase{"EmptyLineInside", u"A\r\n\r\nB", {u"A", u"", u"B"}},
                                           LineBreakCase{"LoneLfAndCr", u"A\nB\rC", {u"A", u"B", u"C"}},
                                           LineBreakCase{"BlanksOnly", u"  ", {u"  "}}),
                         kx::test::CaseName());

TEST_F(DrawTextTest, WrappedTextEndsEveryLine) {
  text_.SetText(u"A\r\n\r\nB");
  // Each line is followed by CR LF, the empty line and the last line included.
  EXPECT_EQ(text_.WrappedText(), u"A\r\n\r\nB\r\n");
}

TEST_F(DrawTextTest, WordWrapFillsEachLineAsFarAsItFits) {
  const std::u16string text = u"the quick brown fox jumps over the lazy dog and runs far away into the woods";
  // 120 pixels is narrow enough to need more than two lines for this sentence.
  SetWidth(120);
  text_.SetText(text);
  const auto lines = text_.lines();
  ASSERT_GT(lines.size(), 2u);
  std::u16string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The 1e-9 allows for rounding in the floating-point widths.
    EXPECT_LE(text_.LineWidth(lines[i]), 120 + 1e-9) << i;
    EXPECT_NE(lines[i].front(), u' ');
    EXPECT_NE(lines[i].back(), u' ');
    if (i + 1 < lines.size()) {
      // The next word would not have fitted.
      const auto next_word = lines[i + 1].substr(0, lines[i + 1].find(u' '));
      // A greedy fill: this line plus a space and the next line's first word is wider than 120.
      EXPECT_GT(text_.LineWidth(lines[i] + u" " + next_word), 120) << i;
    }
    // Rejoining with single spaces gives back the text, so exactly one space is dropped at each
    // break and no character is lost.
    joined += (i ? u" " : u"") + lines[i];
  }
  EXPECT_EQ(joined, text);
}

// A paragraph far longer than one shaping piece (and a giant word that must be cut
// between pieces) breaks exactly where measuring each line whole says it must: every
// line fits, and the next word would not have.
TEST_F(DrawTextTest, LongParagraphsBreakAsTheirLinesMeasureWhole) {
  std::u16string paragraph;
  // Plain, accented, surrogate-pair, wide and narrow words are repeated until the paragraph
  // reaches 60000 UTF-16 units.
  const std::u16string words[] = {u"alpha", u"b\u00E9ta", u"\U0001F600\U0001F600", u"gamma", u"WWWW", u"i"};
  for (int i = 0; paragraph.size() < 60000; ++i) {
    paragraph += words[i % 6];
    paragraph += u" ";
  }
  paragraph += std::u16string(20000, u'x') + u" end";
  text_.SetText(paragraph);
  const auto lines = text_.lines();
  ASSERT_GT(lines.size(), 100u);
  std::size_t units = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    units += lines[i].size();
    const double width = text_.LineWidth(lines[i]);
    // Word break is off in the fixture, so the 20000-unit word stays whole on one line wider than
    // the box and is not width-checked.
    if (lines[i].size() < 20000) {
      EXPECT_LE(width, 200 + 1e-9) << "line " << i << " does not fit";
    }
    // A break before the giant word is forced by that word alone, so lines holding x are left out
    // of the "could have held more" check.
    if (i + 1 < lines.size() && lines[i + 1].find(u'x') == std::u16string::npos) {
      const std::u16string next_word = lines[i + 1].substr(0, lines[i + 1].find(u' '));
      EXPECT_GT(text_.LineWidth(lines[i] + u" " + next_word), 200) << "line " << i << " could have held more";
    }
  }
  EXPECT_EQ(lines.back(), u"end");
  // Example: three lines have two breaks, and each break drops one space, so the line lengths add
  // up to the paragraph's length minus two.
  EXPECT_EQ(units + lines.size() - 1, paragraph.size()) << "every unit but the one space at each break is kept";
}

TEST_F(DrawTextTest, WordWrapOffKeepsParagraphsWhole) {
  text_.SetOptions(false, false, false, false, true, true, 0);
  // With word wrap off, the 20-pixel width does not break the paragraph; only the CR LF does.
  SetWidth(20);
  text_.SetText(u"one two three\r\nfour");
  EXPECT_EQ(text_.lines(), (std::vector<std::u16string>{u"one two three", u"four"}));
}

TEST_F(DrawTextTest, LongWordStaysWholeUnlessWordBreakIsOn) {
  SetWidth(40);
  text_.SetText(u"a Supercalifragilistic b");
  // With word break off, the long word takes a line of its own, even though it is wider than 40.
  EXPECT_EQ(text_.lines(), (std::vector<std::u16string>{u"a", u"Supercalifragilistic", u"b"}));

  text_.SetOptions(true, false, false, true, true, true, 0);
  text_.SetText(u"a Supercalifragilistic b");
  const auto lines = text_.lines();
  ASSERT_GT(lines.size(), 3u);
  std::u16string joined;
  for (const auto& line : lines) {
    EXPECT_LE(text_.LineWidth(line), 40 + 1e-9) << std::string(line.begin(), line.end());
    joined += line;
  }
  // The pieces of the cut word are joined without spaces, so the spaces are removed before
  // comparing.
  std::erase(joined, u' ');
  EXPECT_EQ(joined, u"aSupercalifragilisticb");
}

TEST_F(DrawTextTest, WordBreakNeverSplitsASurrogatePair) {
  font_.name = u"DejaVu Sans";
  text_.SetFont(font_);
  text_.SetOptions(true, false, false, true, true, true, 0);
  // At 1 pixel, every character is wider than the box, so each line holds a single character, but
  // never half of a surrogate pair.
  SetWidth(1);
  text_.SetText(u"\U00010300\U00010301");
  EXPECT_EQ(text_.lines(), (std::vector<std::u16string>{u"\U00010300", u"\U00010301"}));
}

TEST_F(DrawTextTest, WidthsComeFromTheShaperPlusCharacterSpacing) {
  text_.SetText(u"AVA");
  EXPECT_DOUBLE_EQ(text_.CalcWidth(), ShapedWidth(u"AVA"));
  text_.SetGaps(0, 3, 2);
  text_.SetText(u"AVA");
  // Spacing 3 per character on 3 characters adds 9, so it is added after the last character too.
  EXPECT_DOUBLE_EQ(text_.CalcWidth(), ShapedWidth(u"AVA") + 9);
  // CalcWidth is the widest line.
  text_.SetText(u"A\r\nAVA VA");
  // The widest line, "AVA VA", has 6 characters, which adds 18.
  EXPECT_DOUBLE_EQ(text_.CalcWidth(), ShapedWidth(u"AVA VA") + 18);
}

TEST_F(DrawTextTest, LineHeightIsTheCellHeightPlusLineSpacing) {
  const auto face = platform::FontFace::Open({u"Arial"});
  // The cell height in units per 1000 em, scaled to 16 pixels, plus the line spacing of 2.
  EXPECT_DOUBLE_EQ(text_.LineHeight(), face->metrics().cell_height * 16 / 1000.0 + 2);
  text_.SetGaps(0, 0, 0);
  EXPECT_DOUBLE_EQ(text_.LineHeight(), face->metrics().cell_height * 16 / 1000.0);
}

TEST_F(DrawTextTest, ParagraphGapNarrowsTheFirstLineOfEachParagraph) {
  const std::u16string words = u"aa bb cc dd ee ff";
  const double two_words = text_.LineWidth(u"aa bb");
  // The box is just wider than "aa bb", so without a paragraph gap the first line holds two words.
  SetWidth(static_cast<int>(std::ceil(two_words)) + 1);
  text_.SetText(words);
  EXPECT_EQ(text_.lines().front(), u"aa bb");
  text_.SetGaps(5, 0, 2);
  text_.SetText(words + u"\r\n" + words);
  // The gap of 5 narrows the first line to one word; the next line, not a paragraph start, still
  // holds two.
  EXPECT_EQ(text_.lines()[0], u"aa");
  EXPECT_EQ(text_.lines()[1], u"bb cc");
  // The second paragraph starts with "aa" again, so its first line is narrowed too.
  const auto second = std::find(text_.lines().begin() + 1, text_.lines().end(), u"aa");
  EXPECT_NE(second, text_.lines().end());
}

TEST_F(DrawTextTest, NearVerticalRotationWrapsAcrossTheHeight) {
  // A box 400 wide and 40 high: at 90 degrees the lines wrap within the 40, and at 30 degrees they
  // still get the 400.
  SetWidth(400, 40);
  text_.SetOptions(true, false, false, false, true, true, 90);
  text_.SetText(u"one two three four");
  EXPECT_GT(text_.lines().size(), 1u);
  text_.SetOptions(true, false, false, false, true, true, 30);
  text_.SetText(u"one two three four");
  EXPECT_EQ(text_.lines().size(), 1u);
}

TEST_F(DrawTextTest, HtmlTagsTakeNoRoomAndStayInTheLine) {
  text_.SetOptions(true, true, false, false, true, true, 0);
  text_.SetText(u"<b>bold</b> and <font color=\"red\">red</font>");
  EXPECT_EQ(text_.lines().size(), 1u);
  EXPECT_DOUBLE_EQ(text_.CalcWidth(), ShapedWidth(u"bold and red"));
  // Only complete tags are removed; an unclosed "<b" at the end stays as text.
  EXPECT_EQ(DrawText::StripTags(u"<b>bold</b> a<b"), u"bold a<b");
}

struct LaidOutLineCase {
  const char* name;
  bool rtl, html, word_break;
  int width;
};

class LaidOutLineTest : public DrawTextTest, public ::testing::WithParamInterface<LaidOutLineCase> {};

// A line measured after its paragraph was laid out (its glyphs may come from the
// paragraph's shaping) measures and shapes exactly as the line laid out alone; in
// layout order, backwards, and with other text measured in between.
TEST_P(LaidOutLineTest, MeasuresAsTheLineAlone) {
  const LaidOutLineCase& c = GetParam();
  // Both objects get the same settings, so they differ only in what each has laid out and measured
  // before.
  auto configure = [&](DrawText& t) {
    t.SetFont(font_);
    t.SetOptions(true, c.html, c.rtl, c.word_break, true, true, 0);
    t.SetGaps(0, 0, 2);
    const TextRect rect{10, 20, 10 + c.width, 220};
    t.SetDimensions(1, 1, 1, rect, rect);
  };
  configure(text_);
  const std::u16string text =
      u"AVA TAYLER Yo Te. WAVE To \"Av\" L'T office fluffy Stra\u00DFe d\u00E9j\u00E0 2024 12:30\r\n"
      u"<b>Wo</b> Ta AV Ty \u0628\u064A\u062A AV \u0639\u0644\u064A To Vo P. Kerning AWAY LTAVYT\r\n"
      u"Antidisestablishmentarianism Yo\u0301 \u738B\u5C0F\u660E Ty";
  text_.SetText(text);
  const std::vector<std::u16string> lines = text_.lines();
  ASSERT_GT(lines.size(), 6u);

  // The first pass measures the lines top to bottom; the reverse at the end of each pass makes the
  // second go bottom to top.
  std::vector<std::size_t> order(lines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i : order) {
      SCOPED_TRACE(testing::Message() << "pass " << pass << ", line " << i);
      text_.SetText(std::vector<std::u16string>{lines[i]});
      // Handing in lines whole keeps them as given, with no new break.
      ASSERT_EQ(text_.lines(), std::vector<std::u16string>{lines[i]});
      const double width = text_.CalcWidth();
      const std::vector<platform::ShapedRun> runs = text_.ShapedLine(lines[i]);

      DrawText alone;
      configure(alone);
      alone.SetText(std::vector<std::u16string>{lines[i]});
      // Exact equality, not near: the widths must come from the same glyph advances.
      EXPECT_EQ(width, alone.CalcWidth());
      const std::vector<platform::ShapedRun>& expected = alone.ShapedLine(lines[i]);
      ASSERT_EQ(runs.size(), expected.size());
      for (std::size_t r = 0; r < runs.size(); ++r) {
        ASSERT_NE(runs[r].face, nullptr);
        ASSERT_NE(expected[r].face, nullptr);
        // Faces are compared by their file path, not by pointer.
        EXPECT_EQ(runs[r].face->file_path(), expected[r].face->file_path());
        EXPECT_EQ(runs[r].level, expected[r].level);
        ASSERT_EQ(runs[r].glyphs.size(), expected[r].glyphs.size());
        for (std::size_t k = 0; k < runs[r].glyphs.size(); ++k) {
          const auto& a = runs[r].glyphs[k];
          const auto& b = expected[r].glyphs[k];
          EXPECT_EQ(a.glyph, b.glyph);
          EXPECT_EQ(a.advance, b.advance);
          EXPECT_EQ(a.x_offset, b.x_offset);
          EXPECT_EQ(a.y_offset, b.y_offset);
          EXPECT_EQ(a.cluster, b.cluster);
          EXPECT_EQ(a.cluster_length, b.cluster_length);
        }
      }
      // Other text measured between two lines.
      EXPECT_GT(text_.LineWidth(u"AV To"), 0);
    }
    std::reverse(order.begin(), order.end());
  }
}

INSTANTIATE_TEST_SUITE_P(DrawText, LaidOutLineTest,
                         ::testing::Values(LaidOutLineCase{"Wrapped", false, false, false, 160},
                                           LaidOutLineCase{"RightToLeftReading", true, false, false, 160},
                                           LaidOutLineCase{"HtmlTags", false, true, false, 120},
                                           LaidOutLineCase{"WordBreak", false, false, true, 70}),
                         kx::test::CaseName());

TEST_F(DrawTextTest, SharedInstanceLocks) {
  DrawText& shared = DrawText::Shared();
  // Shared returns the same object on every call; it is used only while a DrawTextLock on it is
  // held.
  EXPECT_EQ(&shared, &DrawText::Shared());
  {
    DrawTextLock lock(shared);
    shared.SetFont(font_);
    shared.SetText(u"x");
    EXPECT_EQ(shared.lines().size(), 1u);
  }
}

}  // namespace
}  // namespace kx::report
