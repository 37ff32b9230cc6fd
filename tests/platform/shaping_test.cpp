/*
 * Tests the Shaper on real faces. ShapeLine splits a UTF-16 line into runs by bidi level and
 * script, returns them in visual order, and gives each glyph's id, advance, offsets and cluster
 * data. Expected glyph ids and advances come from ReadFontReference, which reads the same font
 * file independently. ShapePart cuts a part out of an already shaped whole and must match that
 * part shaped alone. ReorderItems and LineItemizer are checked directly on bidi items.
 */
#include "platform/shaping.h"

#include <gtest/gtest.h>

#include "platform/shaping_itemize.h"
#include "tests/platform/font_reference.h"
#include "tests/support/case_name.h"
#include "tests/support/test_support.h"

namespace kx::platform {
namespace {

// Concatenates glyph ids across runs. Since runs come in visual order, the result is the line's
// glyph sequence from left to right.
std::vector<int> VisualGlyphs(const std::vector<ShapedRun>& runs) {
  std::vector<int> glyphs;
  for (const ShapedRun& run : runs) {
    for (const ShapedGlyph& g : run.glyphs) glyphs.push_back(g.glyph);
  }
  return glyphs;
}

// Code points of a UTF-16 line without surrogates.
std::vector<char32_t> CodesOf(std::u16string_view line) { return {line.begin(), line.end()}; }

// Looks up each UTF-16 unit in the reference cmap, so the caller passes the text already in visual
// order and free of surrogates.
std::vector<int> ReferenceGlyphs(const test::FontReference& ref, std::u16string_view visual_text) {
  std::vector<int> glyphs;
  for (char16_t c : visual_text) glyphs.push_back(ref.glyph(c).glyph);
  return glyphs;
}

// Packs four characters into HarfBuzz's tag form, such as "Latn", for comparison with
// ShapedRun::script.
std::uint32_t Tag(const char* s) { return HB_TAG(s[0], s[1], s[2], s[3]); }

class ShapingTest : public ::testing::Test {
 protected:
  std::shared_ptr<FontFace> arial_ = FontFace::Open({u"Arial"});
  std::shared_ptr<FontFace> dejavu_ = FontFace::Open({u"DejaVu Sans"});
};

TEST_F(ShapingTest, AvaGivesThreeGlyphsWithTheFontsOwnAdvances) {
  Shaper shaper(arial_);
  const auto ref = test::ReadFontReference(arial_->file_path(), {U'A', U'V'});
  const auto runs = shaper.ShapeLine(u"AVA", false);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].level, 0);
  EXPECT_EQ(runs[0].script, Tag("Latn"));
  ASSERT_EQ(runs[0].glyphs.size(), 3u);
  const auto& g = runs[0].glyphs;
  EXPECT_EQ(g[0].glyph, g[2].glyph);
  EXPECT_EQ(VisualGlyphs(runs), ReferenceGlyphs(ref, u"AVA"));
  // Each glyph covers one UTF-16 unit, so in a left-to-right run its cluster equals its index.
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g[i].cluster, i);
    EXPECT_EQ(g[i].cluster_length, 1u);
    EXPECT_TRUE(g[i].cluster_start);
  }
  // The font's kerning moves the pen less than the glyphs' own advances after A
  // before V and after V before A, and places nothing off the pen.
  EXPECT_LT(g[0].advance, ref.glyph(U'A').advance);
  EXPECT_LT(g[1].advance, ref.glyph(U'V').advance);
  // The last A has nothing after it to kern against, so it keeps its full reference advance.
  EXPECT_EQ(g[2].advance, ref.glyph(U'A').advance);
  for (const auto& glyph : g) {
    EXPECT_EQ(glyph.x_offset, 0);
    EXPECT_EQ(glyph.y_offset, 0);
  }
  // LineAdvance must equal the sum of the kerned advances ShapeLine gives, summed in 64 bits.
  EXPECT_EQ(shaper.LineAdvance(u"AVA", false), std::int64_t(g[0].advance) + g[1].advance + g[2].advance);
}

struct ScriptCase {
  const char* name;
  std::u16string line;
  const char* script;
};

// For Latin, Greek and Cyrillic each code unit becomes its plain cmap glyph, with no substitution,
// in one run of the expected script.
TEST_F(ShapingTest, SimpleScriptsMapCharacterByCharacter) {
  const ScriptCase cases[] = {
      {"latin", u"Certificate of Grace", "Latn"},
      {"greek", u"\u03A9\u03BC\u03AD\u03B3\u03B1", "Grek"},
      {"cyrillic", u"\u0416\u0443\u043A \u0438 \u0451\u0436", "Cyrl"},
  };
  Shaper shaper(arial_);
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ref = test::ReadFontReference(arial_->file_path(), CodesOf(c.line));
    const auto runs = shaper.ShapeLine(c.line, false);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].script, Tag(c.script));
    EXPECT_EQ(runs[0].length, c.line.size());
    EXPECT_EQ(VisualGlyphs(runs), ReferenceGlyphs(ref, c.line));
    std::int64_t sum = 0, widths = 0;
    for (char16_t ch : c.line) sum += ref.glyph(ch).advance;
    // Sums the face's own unkerned advance for each glyph rather than the shaped advance, so
    // kerning can't disturb the comparison with the reference sum.
    for (const ShapedGlyph& g : runs[0].glyphs) widths += arial_->GlyphAdvance(g.glyph);
    EXPECT_EQ(widths, sum);
  }
}

TEST_F(ShapingTest, HebrewRightToLeftComesInVisualOrder) {
  const std::u16string line = u"\u05E9\u05DC\u05D5\u05DD";  // shalom
  const auto ref = test::ReadFontReference(arial_->file_path(), CodesOf(line));
  Shaper shaper(arial_);
  for (bool rtl : {true, false}) {  // Hebrew letters run right to left in either paragraph
    SCOPED_TRACE(rtl);
    const auto runs = shaper.ShapeLine(line, rtl);
    ASSERT_EQ(runs.size(), 1u);
    // Level 1 in both paragraph directions: the strong right-to-left letters alone decide the
    // level of their run.
    EXPECT_EQ(runs[0].level, 1);
    EXPECT_EQ(runs[0].script, Tag("Hebr"));
    // Visual order reverses the logical letters, so the expected text is the word spelled
    // backwards.
    EXPECT_EQ(VisualGlyphs(runs), ReferenceGlyphs(ref, u"\u05DD\u05D5\u05DC\u05E9"));
    ASSERT_EQ(runs[0].glyphs.size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
      // The run holds units 0 to 3 reversed, so glyph i carries cluster 3 - i.
      EXPECT_EQ(runs[0].glyphs[i].cluster, 3 - i);  // leftmost glyph is the last letter
      EXPECT_EQ(runs[0].glyphs[i].cluster_length, 1u);
      EXPECT_TRUE(runs[0].glyphs[i].cluster_start);
    }
  }
}

TEST_F(ShapingTest, MixedEnglishAndHebrewRunsInVisualOrder) {
  const std::u16string line = u"abc \u05E9\u05DC\u05D5\u05DD def";
  const auto ref = test::ReadFontReference(arial_->file_path(), CodesOf(line));
  Shaper shaper(arial_);

  const auto ltr = shaper.ShapeLine(line, false);
  EXPECT_EQ(VisualGlyphs(ltr), ReferenceGlyphs(ref, u"abc \u05DD\u05D5\u05DC\u05E9 def"));
  ASSERT_GE(ltr.size(), 3u);
  EXPECT_EQ(ltr.front().start, 0u);
  EXPECT_EQ(ltr.front().level, 0);
  // "abc " is 4 units, so the Hebrew run starts at unit 4 and spans its 4 letters at level 1.
  EXPECT_EQ(ltr[1].start, 4u);
  EXPECT_EQ(ltr[1].length, 4u);
  EXPECT_EQ(ltr[1].level, 1);
  // The last run ends exactly at the line's end, whatever the number of runs the spaces produce.
  EXPECT_EQ(ltr.back().start + ltr.back().length, line.size());

  // In a right-to-left paragraph the English words swap ends and keep their own order.
  const auto rtl = shaper.ShapeLine(line, true);
  EXPECT_EQ(VisualGlyphs(rtl), ReferenceGlyphs(ref, u"def \u05DD\u05D5\u05DC\u05E9 abc"));
  ASSERT_GE(rtl.size(), 3u);
  // "def" starts at unit 9 (4 + 4 letters + the space) and, as left-to-right text inside a
  // right-to-left paragraph, gets level 2. It comes first visually.
  EXPECT_EQ(rtl.front().start, 9u);
  EXPECT_EQ(rtl.front().level, 2);
  EXPECT_EQ(rtl.back().start, 0u);
  EXPECT_EQ(rtl.back().level, 2);
  // Summing run lengths checks that the runs cover every unit once, with no gap or overlap.
  std::uint32_t covered = 0;
  for (const ShapedRun& run : rtl) covered += run.length;
  EXPECT_EQ(covered, line.size());
}

TEST_F(ShapingTest, ArabicLettersTakeTheirJoinedForms) {
  // beh yeh teh: initial, medial and final forms, shown right to left.
  const std::u16string line = u"\u0628\u064A\u062A";
  // The presentation-form code points are requested too, because the reference maps them to the
  // glyphs the font uses for the joined forms.
  const auto ref = test::ReadFontReference(dejavu_->file_path(), {0x628, 0x64A, 0x62A, 0xFE91, 0xFEF4, 0xFE96});
  Shaper shaper(dejavu_);
  const auto runs = shaper.ShapeLine(line, true);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].script, Tag("Arab"));
  // Visual order is left to right, so the final teh comes first and the initial beh comes last.
  EXPECT_EQ(VisualGlyphs(runs), (std::vector<int>{ref.glyph(0xFE96).glyph, ref.glyph(0xFEF4).glyph,
                                                   ref.glyph(0xFE91).glyph}));
  EXPECT_NE(runs[0].glyphs[2].glyph, ref.glyph(0x628).glyph);  // not the isolated beh
  EXPECT_EQ(runs[0].glyphs[0].advance, ref.glyph(0xFE96).advance);
}

TEST_F(ShapingTest, LigaturesAreOneGlyphForTheirCluster) {
  const auto ref = test::ReadFontReference(dejavu_->file_path(), {U'o', U'c', U'e', 0xFB01, 0xFB03});
  Shaper shaper(dejavu_);

  // "fi" becomes a single ligature glyph whose cluster starts at 0 and spans both units.
  const auto fi = shaper.ShapeLine(u"fi", false);
  ASSERT_EQ(fi.size(), 1u);
  ASSERT_EQ(fi[0].glyphs.size(), 1u);
  EXPECT_EQ(fi[0].glyphs[0].glyph, ref.glyph(0xFB01).glyph);
  EXPECT_EQ(fi[0].glyphs[0].cluster, 0u);
  EXPECT_EQ(fi[0].glyphs[0].cluster_length, 2u);
  EXPECT_TRUE(fi[0].glyphs[0].cluster_start);
  EXPECT_EQ(fi[0].glyphs[0].advance, ref.glyph(0xFB01).advance);

  const auto office = shaper.ShapeLine(u"office", false);
  ASSERT_EQ(office.size(), 1u);
  const auto& g = office[0].glyphs;
  // "office" has 6 units but gives 4 glyphs: o, the ffi ligature covering units 1 to 3, c, and e.
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(VisualGlyphs(office), (std::vector<int>{ref.glyph(U'o').glyph, ref.glyph(0xFB03).glyph,
                                                     ref.glyph(U'c').glyph, ref.glyph(U'e').glyph}));
  EXPECT_EQ(g[1].cluster, 1u);
  EXPECT_EQ(g[1].cluster_length, 3u);
  // After the three-unit ligature, c sits at unit 4.
  EXPECT_EQ(g[2].cluster, 4u);
  EXPECT_EQ(g[2].cluster_length, 1u);
}

TEST_F(ShapingTest, CharacterOutsideTheBmpIsOneGlyphOfTwoUnits) {
  const std::u16string line = u"a\U00010300b";  // old italic letter a
  const auto ref = test::ReadFontReference(dejavu_->file_path(), {U'a', U'b', 0x10300});
  // Glyph 0 is the font's missing glyph, so a nonzero id proves the face really covers the
  // character.
  ASSERT_NE(ref.glyph(0x10300).glyph, 0);
  Shaper shaper(dejavu_);
  const auto runs = shaper.ShapeLine(line, false);
  const std::vector<int> expected = {ref.glyph(U'a').glyph, ref.glyph(0x10300).glyph, ref.glyph(U'b').glyph};
  EXPECT_EQ(VisualGlyphs(runs), expected);
  std::vector<ShapedGlyph> all;
  for (const ShapedRun& run : runs) all.insert(all.end(), run.glyphs.begin(), run.glyphs.end());
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].cluster, 1u);
  EXPECT_EQ(all[1].cluster_length, 2u);
  // A surrogate pair is two UTF-16 units, so the cluster after it starts at 3, not 2.
  EXPECT_EQ(all[2].cluster, 3u);
  EXPECT_EQ(all[1].advance, ref.glyph(0x10300).advance);
}

TEST_F(ShapingTest, CombiningMarkJoinsItsBaseCluster) {
  // e + combining acute: composed to the font's precomposed glyph.
  const auto ref = test::ReadFontReference(arial_->file_path(), {0xE9, U'x'});
  Shaper shaper(arial_);
  const auto runs = shaper.ShapeLine(u"e\u0301x", false);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].glyphs.size(), 2u);
  EXPECT_EQ(runs[0].glyphs[0].glyph, ref.glyph(0xE9).glyph);
  // The base e and its combining mark form one cluster of two units, so x starts at unit 2.
  EXPECT_EQ(runs[0].glyphs[0].cluster_length, 2u);
  EXPECT_EQ(runs[0].glyphs[1].cluster, 2u);
}

TEST_F(ShapingTest, EmptyAndBrokenLines) {
  Shaper shaper(arial_);
  EXPECT_TRUE(shaper.ShapeLine(u"", false).empty());
  EXPECT_TRUE(shaper.ShapeLine(u"", true).empty());
  // An empty line has zero advance in either paragraph direction.
  EXPECT_EQ(shaper.LineAdvance(u"", true), 0);

  // A lone surrogate is shaped as one replacement character.
  const std::u16string broken = {u'a', char16_t(0xD800), u'b'};
  const auto runs = shaper.ShapeLine(broken, false);
  std::vector<ShapedGlyph> all;
  for (const ShapedRun& run : runs) all.insert(all.end(), run.glyphs.begin(), run.glyphs.end());
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].cluster, 1u);
  // The replacement keeps the lone unit's own one-unit cluster, so b stays at unit 2.
  EXPECT_EQ(all[1].cluster_length, 1u);
  EXPECT_EQ(all[2].cluster, 2u);
}

// The lines alternate between several runs and a single run, so the reused output vector must both
// shrink and grow. A fresh Shaper per line gives the expected result, which also shows the shaper
// carries no output-changing state from line to line.
TEST_F(ShapingTest, ReusedOutputEqualsFreshOutput) {
  Shaper shaper(dejavu_);
  std::vector<ShapedRun> reused;
  const std::u16string lines[] = {u"office \u05E9\u05DC\u05D5\u05DD", u"A", u"\u0628\u064A\u062A fi", u"xyz"};
  for (const auto& line : lines) {
    shaper.ShapeLine(line, true, reused);
    Shaper fresh(dejavu_);
    const auto expected = fresh.ShapeLine(line, true);
    ASSERT_EQ(reused.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
      EXPECT_EQ(reused[r].start, expected[r].start);
      EXPECT_EQ(reused[r].level, expected[r].level);
      ASSERT_EQ(reused[r].glyphs.size(), expected[r].glyphs.size());
      for (std::size_t i = 0; i < expected[r].glyphs.size(); ++i) {
        EXPECT_EQ(reused[r].glyphs[i].glyph, expected[r].glyphs[i].glyph);
        EXPECT_EQ(reused[r].glyphs[i].cluster_length, expected[r].glyphs[i].cluster_length);
        EXPECT_EQ(reused[r].glyphs[i].cluster_start, expected[r].glyphs[i].cluster_start);
      }
    }
  }
}

// Everything ShapeLine says about a glyph except the break mark, which a part
// taken from a whole may keep from the whole's context.
void ExpectSameRuns(const std::vector<ShapedRun>& got, const std::vector<ShapedRun>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(got[r].level, expected[r].level);
    EXPECT_EQ(got[r].script, expected[r].script);
    EXPECT_EQ(got[r].start, expected[r].start);
    EXPECT_EQ(got[r].length, expected[r].length);
    EXPECT_EQ(got[r].face, expected[r].face);
    ASSERT_EQ(got[r].glyphs.size(), expected[r].glyphs.size());
    for (std::size_t i = 0; i < expected[r].glyphs.size(); ++i) {
      const ShapedGlyph& a = got[r].glyphs[i];
      const ShapedGlyph& b = expected[r].glyphs[i];
      SCOPED_TRACE("glyph " + std::to_string(i));
      EXPECT_EQ(a.glyph, b.glyph);
      EXPECT_EQ(a.advance, b.advance);
      EXPECT_EQ(a.x_offset, b.x_offset);
      EXPECT_EQ(a.y_offset, b.y_offset);
      EXPECT_EQ(a.cluster, b.cluster);
      EXPECT_EQ(a.cluster_length, b.cluster_length);
      EXPECT_EQ(a.cluster_start, b.cluster_start);
      EXPECT_EQ(a.cluster_glyphs, b.cluster_glyphs);
      EXPECT_EQ(a.cluster_index, b.cluster_index);
      // The break mark only has to match one way: a part may be marked unsafe from the whole's
      // context where the part alone isn't, but a mark the part needs may never be lost.
      if (b.unsafe_to_break) {
        EXPECT_TRUE(a.unsafe_to_break);
      }
    }
  }
}

struct PartCase {
  const char* name;
  const char16_t* family;
  std::u16string text;
  bool rtl;
  bool one_run;  // parts are taken only from a text shaped as one run
};

class ShapePartTest : public ::testing::TestWithParam<PartCase> {};

// Every part of the text, cut anywhere, comes out as the part shaped alone, whether
// it was taken from the whole or shaped anew.
TEST_P(ShapePartTest, EveryPartEqualsThePartShapedAlone) {
  const PartCase& c = GetParam();
  auto face = FontFace::Open({c.family});
  Shaper shaper(face);
  Shaper alone(face);
  // The whole is shaped once. Every part [start, end) of the text, n(n+1)/2 of them, is then asked
  // of ShapePart, which fills `part` either way and returns true only when it took the part from
  // the whole.
  const std::vector<ShapedRun> whole = shaper.ShapeLine(c.text, c.rtl);
  std::vector<ShapedRun> part;
  int taken = 0;
  for (std::size_t start = 0; start < c.text.size(); ++start) {
    for (std::size_t end = start + 1; end <= c.text.size(); ++end) {
      SCOPED_TRACE(testing::Message() << "part [" << start << ", " << end << ")");
      if (shaper.ShapePart(c.text, c.rtl, whole, start, end - start, part)) ++taken;
      // The expected result comes from a separate Shaper, so state left in `shaper` can't shape
      // both sides the same way.
      ExpectSameRuns(part, alone.ShapeLine(std::u16string_view(c.text).substr(start, end - start), c.rtl));
      // Stops at the first failing part, so one fault isn't reported again for every remaining
      // part.
      if (HasFailure()) return;
    }
  }
  // The whole text itself always counts as taken; a text of one run gives more.
  if (c.one_run) {
    EXPECT_GT(taken, 1);
  } else {
    EXPECT_EQ(taken, 1);
  }
}

// The last two cases mix scripts into several runs, where only the whole text is taken from the
// whole, so their taken count must be exactly 1.
INSTANTIATE_TEST_SUITE_P(
    Shaping, ShapePartTest,
    ::testing::Values(
        PartCase{"KernedPairsSans", u"Arial", u"AVA TAYLER Yo, Te. WAVE \"Av\" L'T 7.1", false, true},
        PartCase{"KernedPairsSerif", u"DejaVu Serif", u"AVA TAYLER Yo, Te. WAVE \"Av\" L'T", false, true},
        PartCase{"Ligatures", u"DejaVu Sans", u"office fluffy ffi fj Stra\u00DFe d\u00E9j\u00E0 na\u00EFve", false, true},
        PartCase{"CombiningMarks", u"DejaVu Sans", u"e\u0301cole A\u0308V Vie\u0323\u0302t \u1EA0\u0323 x", false, true},
        PartCase{"DigitsAndPunctuation", u"Arial", u"2024 AVA 12:30 (To) [Yo]", false, true},
        PartCase{"ControlsAndIgnorables", u"Arial", u"A\tV\u0001W a\u00ADb T\u200Co", false, true},
        PartCase{"LatinRightToLeftParagraph", u"DejaVu Sans", u"AVA office To Yo", true, true},
        PartCase{"ArabicAndLatin", u"DejaVu Sans", u"\u0628\u064A\u062A AV \u0639\u0644\u064A", false, false},
        PartCase{"FallbackFace", u"Arial", u"AV \u0915\u094D\u0937 To \u738B\u5C0F", false, false}),
    kx::test::CaseName());

TEST_F(ShapingTest, PartsAreTakenOnlyWhereHarfBuzzAllowsTheCut) {
  Shaper shaper(arial_);
  std::vector<ShapedRun> part;
  // Unit offsets: "page" 0-3, "AVA" 5-7, "123" 9-11, "report" 13-18, with single spaces between.
  const std::u16string text = u"page AVA 123 report";
  const auto whole = shaper.ShapeLine(text, false);
  // A word between spaces: the cuts are safe.
  EXPECT_TRUE(shaper.ShapePart(text, false, whole, 0, 4, part));
  // "report" runs to the end of the text, so its only cut is at the space before it.
  EXPECT_TRUE(shaper.ShapePart(text, false, whole, 13, 6, part));
  // Inside the kerned pair A-V: the V moves with its A.
  EXPECT_FALSE(shaper.ShapePart(text, false, whole, 6, 2, part));
  // Digits alone are common script, not Latin as in the whole.
  EXPECT_FALSE(shaper.ShapePart(text, false, whole, 9, 3, part));
  // A refused part still comes out filled, shaped anew exactly as if alone.
  ExpectSameRuns(part, shaper.ShapeLine(u"123", false));
}

TEST_F(ShapingTest, BitmapFaceShapesFromItsCharacterMap) {
  auto face = FontFace::OpenFile({u"Tiny Bitmap"}, test::Fixture("platform/tiny_bitmap.bdf").string());
  Shaper shaper(face);
  const auto runs = shaper.ShapeLine(u"AB A", false);
  ASSERT_EQ(runs.size(), 1u);
  std::vector<int> advances;
  for (const ShapedGlyph& g : runs[0].glyphs) advances.push_back(g.advance);
  // The third advance, 375, is the space's. The line advance 2000 is the sum 500 + 625 + 375 +
  // 500, with no kerning.
  EXPECT_EQ(advances, (std::vector<int>{500, 625, 375, 500}));
  // Both A's map to the same nonzero glyph id, so the face's character map really is used.
  EXPECT_EQ(runs[0].glyphs[0].glyph, runs[0].glyphs[3].glyph);
  EXPECT_NE(runs[0].glyphs[0].glyph, 0);
  EXPECT_EQ(shaper.LineAdvance(u"AB A", false), 2000);
}

struct ReorderCase {
  const char* name;
  std::vector<int> levels;  // logical order
  std::vector<int> visual;  // logical index at each visual position
};

class ReorderItemsTest : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(ReorderItemsTest, RunsFollowTheBidiLevels) {
  const ReorderCase& c = GetParam();
  std::vector<TextItem> items;
  for (std::size_t i = 0; i < c.levels.size(); ++i) {
    // Each item is one unit long, with its start equal to its logical index, so after reordering
    // the starts read off the visual permutation.
    items.push_back(TextItem{static_cast<std::uint32_t>(i), 1, c.levels[i], HB_SCRIPT_LATIN});
  }
  ReorderItems(items);
  std::vector<int> visual;
  for (const TextItem& item : items) visual.push_back(static_cast<int>(item.start));
  EXPECT_EQ(visual, c.visual) << ::testing::PrintToString(c.levels);
}

// Items are reversed from the highest level down, each time over every stretch at that level or
// above. For Nested {0,1,2,1,0}, index 2 alone is reversed first, then the stretch 1..3 becomes
// 3,2,1, and the level-0 ends stay. In EvenLevelInside the level-2 item is reversed twice and
// stays in place.
INSTANTIATE_TEST_SUITE_P(Levels, ReorderItemsTest,
                         ::testing::Values(ReorderCase{"OneRun", {0}, {0}},
                                           ReorderCase{"RightToLeftInside", {0, 1, 0}, {0, 1, 2}},
                                           ReorderCase{"RightToLeftPair", {1, 1}, {1, 0}},
                                           ReorderCase{"Nested", {0, 1, 2, 1, 0}, {0, 3, 2, 1, 4}},
                                           ReorderCase{"LeftToRightInsideRightToLeft", {2, 1, 2}, {2, 1, 0}},
                                           ReorderCase{"TwoLevelsInside", {1, 2, 2, 1}, {3, 1, 2, 0}},
                                           ReorderCase{"EvenLevelInside", {0, 2, 0}, {0, 1, 2}}),
                         kx::test::CaseName());

TEST(LineItemizerTest, DigitsInsideRightToLeftTextKeepTheirOrder) {
  LineItemizer itemizer;
  std::vector<TextItem> items;
  // alef bet, blank, 123, blank, gimel
  itemizer.Itemize(u"\u05D0\u05D1 123 \u05D2", true, items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].level, 1);
  EXPECT_EQ(items[1].start, 3u);
  EXPECT_EQ(items[1].length, 3u);
  EXPECT_EQ(items[1].level, 2);
  EXPECT_EQ(items[2].level, 1);
  ReorderItems(items);
  // After reordering, the level-1 items swap ends while the level-2 digits, reversed twice, keep
  // their left-to-right order.
  EXPECT_EQ(items[0].start, 6u);
  EXPECT_EQ(items[1].start, 3u);
  EXPECT_EQ(items[2].start, 0u);
}

}  // namespace
}  // namespace kx::platform
