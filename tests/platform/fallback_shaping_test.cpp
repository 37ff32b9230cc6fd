// Characters the face lacks come from fallback faces; characters that draw nothing
// give no glyph and no width.

#include <gtest/gtest.h>

#include "platform/font_face.h"
#include "platform/shaping.h"
#include "platform/text_language.h"
#include "platform/unicode_text.h"

namespace kx::platform {
namespace {

// Total width of a shaped line: the sum of every glyph advance over all runs, so the way a line
// splits into runs does not change it.
std::int64_t Advance(const std::vector<ShapedRun>& runs) {
  std::int64_t sum = 0;
  for (const auto& run : runs) {
    for (const auto& g : run.glyphs) sum += g.advance;
  }
  return sum;
}

// Glyph ids of all runs flattened in run order, so two shapings compare equal whatever their run
// boundaries.
std::vector<std::uint16_t> Glyphs(const std::vector<ShapedRun>& runs) {
  std::vector<std::uint16_t> glyphs;
  for (const auto& run : runs) {
    for (const auto& g : run.glyphs) glyphs.push_back(g.glyph);
  }
  return glyphs;
}

// word is the UTF-16 text that is shaped; chars holds the same text as code points for
// per-character glyph lookups; rtl is passed to ShapeLine as the line's direction.
struct FallbackCase {
  const char* script;
  std::u16string word;
  std::u32string chars;  // the word's code points
  bool rtl;
};

class FallbackShapingTest : public ::testing::TestWithParam<FallbackCase> {
 protected:
  std::shared_ptr<FontFace> arial_ = FontFace::Open({u"Arial"});
};

TEST_P(FallbackShapingTest, WordTheFaceLacksIsOneRunOfASansSerifFallbackFace) {
  const FallbackCase& c = GetParam();
  // Without this precondition the line could shape wholly in the report face, and the fallback
  // checks below would prove nothing.
  for (char32_t ch : c.chars) ASSERT_EQ(arial_->NominalGlyph(ch), 0) << "the report face must lack the word";
  Shaper shaper(arial_);
  // The Latin words on either side force the shaper to leave the report face for the word and come
  // back.
  const auto runs = shaper.ShapeLine(u"Ann " + c.word + u" Lee", c.rtl);
  const FontFace* fallback = nullptr;
  // Every run must carry a face. Runs outside the report face must all share one fallback face,
  // which is tracked in fallback.
  for (const auto& run : runs) {
    ASSERT_NE(run.face, nullptr);
    if (run.face == arial_.get()) continue;
    EXPECT_TRUE(fallback == nullptr || fallback == run.face) << "one face for the whole word";
    fallback = run.face;
  }
  ASSERT_NE(fallback, nullptr);
  // Beside Arial a sans-serif face, whatever its outline format.
  EXPECT_TRUE(NameHasWord(fallback->resolved_family(), "Sans")) << fallback->resolved_family();
  for (char32_t ch : c.chars) EXPECT_NE(fallback->NominalGlyph(ch), 0) << fallback->file_path();
  // A zero glyph anywhere would mean some character of the line was left undrawn.
  for (std::uint16_t g : Glyphs(runs)) EXPECT_NE(g, 0);
  // One file gives one face object, whichever characters asked for it.
  EXPECT_EQ(FontFace::OpenFallback(arial_->request(), c.chars.substr(0, 1)).get(), fallback);
  // The same line shaped again gives the same glyphs.
  EXPECT_EQ(Glyphs(shaper.ShapeLine(u"Ann " + c.word + u" Lee", c.rtl)), Glyphs(runs));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, FallbackShapingTest,
    ::testing::Values(FallbackCase{"Chinese", u"\u738B\u5C0F\u660E", U"\u738B\u5C0F\u660E", false},
                      FallbackCase{"Korean", u"\uAE40\uBBFC\uC900", U"\uAE40\uBBFC\uC900", false},
                      FallbackCase{"Arabic", u"\u0645\u062D\u0645\u062F", U"\u0645\u062D\u0645\u062F", true},
                      FallbackCase{"Thai", u"\u0E2A\u0E21\u0E0A\u0E32\u0E22", U"\u0E2A\u0E21\u0E0A\u0E32\u0E22", false},
                      FallbackCase{"Devanagari", u"\u0930\u093E\u0939\u0941\u0932", U"\u0930\u093E\u0939\u0941\u0932",
                                   false},
                      FallbackCase{"Amharic", u"\u12A0\u1260\u1260", U"\u12A0\u1260\u1260", false}),
    [](const auto& case_info) { return std::string(case_info.param.script); });

// Letters, an accented capital, a space and an apostrophe that the face draws must not be split
// into several runs.
TEST(FallbackShapingFaceTest, LineTheFaceDrawsKeepsOneRunOfItsOwnFace) {
  const auto arial = FontFace::Open({u"Arial"});
  Shaper shaper(arial);
  const auto runs = shaper.ShapeLine(u"ZO\u00CB O'BRIEN", false);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].face, arial.get());
}

TEST(FallbackShapingFaceTest, CharacterNoFontHasStaysGlyphZeroInTheOwnFace) {
  const auto arial = FontFace::Open({u"Arial"});
  // A private-use character of plane 16: no installed font draws it.
  ASSERT_EQ(FontFace::OpenFallback(arial->request(), U"\U0010FFFD"), nullptr);
  Shaper shaper(arial);
  const auto runs = shaper.ShapeLine(u"a\U0010FFFDb", false);
  std::vector<std::uint16_t> glyphs = Glyphs(runs);
  // The undrawable character keeps its slot as glyph 0 instead of being dropped, and with no
  // fallback available every run stays in the report face.
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[1], 0);
  for (const auto& run : runs) EXPECT_EQ(run.face, arial.get());
}

// Characters that draw nothing: no glyph, no width, wherever they stand.
class DrawsNothingTest : public ::testing::TestWithParam<char16_t> {};

TEST_P(DrawsNothingTest, TakesNoGlyphAndNoWidth) {
  const auto arial = FontFace::Open({u"Arial"});
  Shaper shaper(arial);
  // The character goes between two letters of the word, so any width or glyph it added would show
  // up against plain "joiner".
  const std::u16string with = std::u16string(u"jo") + GetParam() + u"iner";
  const auto plain = shaper.ShapeLine(u"joiner", false);
  const auto runs = shaper.ShapeLine(with, false);
  // Glyph list, total advance and extractable text must all equal those of the word without the
  // character.
  EXPECT_EQ(Glyphs(runs), Glyphs(plain));
  EXPECT_EQ(Advance(runs), Advance(plain));
  EXPECT_EQ(ExtractableText(with), u"joiner");
}

INSTANTIATE_TEST_SUITE_P(Characters, DrawsNothingTest,
                         ::testing::Values(u'\u00AD', u'\u200B', u'\u200C', u'\u200D', u'\u2060', u'\uFEFF',
                                           u'\u200E', u'\u0001', u'\u001F', u'\u007F', u'\u0085'));

TEST(DrawsNothingTest, TabIsWhiteSpace) {
  const auto arial = FontFace::Open({u"Arial"});
  Shaper shaper(arial);
  const auto tab = shaper.ShapeLine(u"a\tb", false);
  const auto space = shaper.ShapeLine(u"a b", false);
  EXPECT_EQ(Glyphs(tab), Glyphs(space));
  EXPECT_EQ(Advance(tab), Advance(space));
  // In the extractable text the tab is also replaced by a space.
  EXPECT_EQ(ExtractableText(u"a\tb"), u"a b");
}

}  // namespace
}  // namespace kx::platform
