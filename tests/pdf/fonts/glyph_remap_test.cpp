// Glyph remapping: glyphs in visual order, each recorded once with its first advance
// and the text it stands for.

#include <gtest/gtest.h>

#include "pdf/fonts/pdf_font.h"

namespace kx::pdf {
namespace {

report::ReportFont Font(std::u16string name) {
  report::ReportFont f;
  f.name = std::move(name);
  return f;
}

// The text each glyph of a remapped line was recorded with, in the line's order.
std::u16string TextOf(const PdfFont& font, const std::u16string& glyphs) {
  std::u16string text;
  for (char16_t g : glyphs) {
    for (std::size_t i = 0; i < font.used_alphabet().size(); ++i) {
      if (font.used_alphabet()[i] == g) text += font.used_alphabet_unicode()[i];
    }
  }
  return text;
}

TEST(GlyphRemapTest, EmptyLineRecordsNothing) {
  PdfFont font(Font(u"Arial"));
  EXPECT_EQ(font.RemapString(u"", false), u"");
  EXPECT_TRUE(font.used_alphabet().empty());
}

TEST(GlyphRemapTest, AvaRecordsTwoGlyphs) {
  PdfFont font(Font(u"Arial"));
  const std::u16string g = font.RemapString(u"AVA", false);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0], g[2]);
  EXPECT_NE(g[0], g[1]);
  ASSERT_EQ(font.used_alphabet().size(), 2u);
  EXPECT_EQ(font.used_alphabet()[0], g[0]);
  EXPECT_EQ(font.used_alphabet()[1], g[1]);
  EXPECT_EQ(font.used_alphabet_unicode()[0], u"A");
  EXPECT_EQ(font.used_alphabet_unicode()[1], u"V");
  EXPECT_EQ(font.widths()[0], font.face().GlyphAdvance(g[0]));
  EXPECT_EQ(font.widths()[1], font.face().GlyphAdvance(g[1]));
  // A second line adds only what is new, in order of first use.
  font.RemapString(u"VAT", false);
  ASSERT_EQ(font.used_alphabet().size(), 3u);
  EXPECT_EQ(font.used_alphabet_unicode()[2], u"T");
}

TEST(GlyphRemapTest, RightToLeftLineComesLeftToRight) {
  PdfFont font(Font(u"DejaVu Sans"));
  const std::u16string line = u"\u05E9\u05DC\u05D5\u05DD";  // shalom
  const std::u16string g = font.RemapString(line, true);
  ASSERT_EQ(g.size(), 4u);
  // The leftmost glyph is the last letter.
  EXPECT_EQ(font.used_alphabet()[0], g[0]);
  EXPECT_EQ(font.used_alphabet_unicode()[0], u"\u05DD");
  EXPECT_EQ(TextOf(font, g), u"\u05DD\u05D5\u05DC\u05E9");
}

TEST(GlyphRemapTest, MixedLineInVisualOrder) {
  PdfFont font(Font(u"DejaVu Sans"));
  const std::u16string g = font.RemapString(u"abc \u05D0\u05D1\u05D2 def", false);
  EXPECT_EQ(TextOf(font, g), u"abc \u05D2\u05D1\u05D0 def");
}

TEST(GlyphRemapTest, LigatureStandsForItsWholeCluster) {
  PdfFont font(Font(u"DejaVu Sans"));
  const std::u16string g = font.RemapString(u"fi", false);
  ASSERT_EQ(g.size(), 1u);  // DejaVu Sans has the fi ligature
  EXPECT_EQ(font.used_alphabet_unicode()[0], u"fi");
  const std::u16string g2 = font.RemapString(u"office", false);
  EXPECT_EQ(TextOf(font, g2), u"office");
}

TEST(GlyphRemapTest, CharacterOutsideTheBasicPlane) {
  PdfFont font(Font(u"DejaVu Sans"));
  const std::u16string line = u"x\U00010300y";  // OLD ITALIC LETTER A (DejaVu Sans has no U+1D400)
  const std::u16string g = font.RemapString(line, false);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_NE(g[1], 0);  // the font has it
  EXPECT_EQ(font.used_alphabet_unicode()[1], u"\U00010300");
  EXPECT_EQ(font.used_alphabet_unicode()[1].size(), 2u);
}

std::vector<RemapPiece> Pieces(PdfFont& font, std::u16string_view line, bool rtl = false) {
  std::vector<RemapPiece> pieces;
  for (const auto& run : font.Shape(line, rtl)) font.RemapRun(line, run, pieces);
  return pieces;
}

TEST(GlyphRemapTest, ClusterOfAsManyGlyphsAsUnitsMapsEachGlyphToItsUnit) {
  PdfFont font(Font(u"DejaVu Sans"));
  // q with a combining acute: no precomposed glyph, so a base and a mark in one cluster.
  const auto pieces = Pieces(font, u"q\u0301");
  ASSERT_EQ(pieces.size(), 1u);
  ASSERT_EQ(pieces[0].glyphs.size(), 2u);
  // The face places the mark back over its base: the word carries its text, so
  // that a reader does not take the mark for the start of another word.
  ASSERT_NE(pieces[0].shaped[1].x_offset, 0);
  EXPECT_TRUE(pieces[0].needs_actual_text);
  EXPECT_EQ(pieces[0].actual_text, u"q\u0301");
  ASSERT_EQ(font.used_alphabet().size(), 2u);
  EXPECT_EQ(font.used_alphabet_unicode()[0], u"q");
  EXPECT_EQ(font.used_alphabet_unicode()[1], u"\u0301");
}

TEST(GlyphRemapTest, ClusterOfFewerGlyphsThanUnitsCarriesItsWholeText) {
  PdfFont font(Font(u"Arial"));
  // O, dot below, grave: the face composes the first two, the grave stays a mark.
  const auto pieces = Pieces(font, u"O\u0323\u0300x y");
  ASSERT_EQ(pieces.size(), 2u);
  // The word that holds the cluster carries its whole text; the next word does not.
  EXPECT_TRUE(pieces[0].needs_actual_text);
  EXPECT_EQ(pieces[0].actual_text, u"O\u0323\u0300x");
  ASSERT_EQ(pieces[0].glyphs.size(), 3u);
  EXPECT_FALSE(pieces[1].needs_actual_text);
  EXPECT_EQ(TextOf(font, pieces[1].glyphs), u" y");
  // The first glyph stands for the cluster; the mark stands for nothing.
  EXPECT_EQ(TextOf(font, pieces[0].glyphs.substr(0, 2)), u"O\u0323\u0300");
  for (const auto& text : font.used_alphabet_unicode()) {
    for (char16_t unit : text) EXPECT_GE(unit, 0x20) << "never a control character";
  }
}

TEST(GlyphRemapTest, ClusterDrawnInAnotherOrderThanItsTextIsMarked) {
  PdfFont font(Font(u"Noto Sans Tamil"));
  // Tamil ve: the vowel sign is drawn before the consonant. Read glyph by glyph it
  // would give the vowel sign first, so the cluster carries its text, and no glyph
  // stands for a character it does not draw.
  const auto first = Pieces(font, u"\u0BB5\u0BC7");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first[0].glyphs.size(), 2u);
  EXPECT_TRUE(first[0].needs_actual_text);
  EXPECT_EQ(first[0].actual_text, u"\u0BB5\u0BC7");
  EXPECT_EQ(TextOf(font, first[0].glyphs), u"\u0BB5\u0BC7");
  // The consonant alone is its own glyph, which stood for nothing in the cluster.
  const auto later = Pieces(font, u"\u0BB5");
  ASSERT_EQ(later.size(), 1u);
  EXPECT_TRUE(later[0].needs_actual_text);
  EXPECT_EQ(later[0].actual_text, u"\u0BB5");
}

TEST(GlyphRemapTest, RightToLeftWordWithMarksOffThePenCarriesItsTextInGlyphOrder) {
  PdfFont font(Font(u"Arial"));
  // Hebrew shin with its dot and qamats, then dalet; a space; then two plain letters.
  // The pointed word is marked as a whole, with its text in the order of its glyphs
  // (readers turn it around as they turn the glyphs around); the plain word is not.
  const auto pieces = Pieces(font, u"\u05E9\u05C1\u05B8\u05D3 \u05D0\u05D1", true);
  bool moved = false;
  for (const auto& piece : pieces) {
    for (const auto& g : piece.shaped) moved = moved || g.x_offset != 0 || g.y_offset != 0;
  }
  ASSERT_TRUE(moved) << "the face places no Hebrew point off its pen position";
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_FALSE(pieces[0].needs_actual_text);  // alef bet and the space, leftmost
  EXPECT_EQ(TextOf(font, pieces[0].glyphs), u"\u05D1\u05D0 ");
  EXPECT_TRUE(pieces[1].needs_actual_text);
  EXPECT_EQ(pieces[1].actual_text, u"\u05D3\u05B8\u05C1\u05E9");
}

TEST(GlyphRemapTest, RightToLeftWordKeepsSurrogatePairsWhole) {
  PdfFont font(Font(u"Noto Sans Adlam"));
  // Adlam, written right to left outside the BMP: alif with a lengthener placed over
  // it, then daali. Turned around code point by code point, each pair stays whole.
  const auto pieces = Pieces(font, u"\U0001E922\U0001E944\U0001E923", true);
  ASSERT_EQ(pieces.size(), 1u);
  ASSERT_TRUE(pieces[0].needs_actual_text) << "the face places the lengthener on its pen position";
  EXPECT_EQ(pieces[0].actual_text, u"\U0001E923\U0001E944\U0001E922");
}

TEST(GlyphRemapTest, JoinerIsKeptInTheMarkedText) {
  PdfFont font(Font(u"Noto Sans Devanagari"));
  // A zero-width non-joiner stops a conjunct: it draws nothing, and the text map
  // cannot hold it, so its word carries it.
  const auto pieces = Pieces(font, u"\u0915\u094D\u200C\u0937 \u092E");
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_TRUE(pieces[0].needs_actual_text);
  EXPECT_EQ(pieces[0].actual_text, u"\u0915\u094D\u200C\u0937");
  EXPECT_FALSE(pieces.back().needs_actual_text);
}

TEST(GlyphRemapTest, IgnorableCharactersStandForNothing) {
  PdfFont font(Font(u"Arial"));
  const auto pieces = Pieces(font, u"j\u200Do\u00ADi\tn");
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(TextOf(font, pieces[0].glyphs), u"joi n");
}

TEST(GlyphRemapTest, ArabicJoiningFormsMapBackToTheirLetters) {
  PdfFont font(Font(u"DejaVu Sans"));
  const std::u16string line = u"\u0633\u0644\u0627\u0645";  // salam: seen, lam-alef, meem
  const std::u16string g = font.RemapString(line, true);
  EXPECT_LT(g.size(), line.size());  // lam and alef join into one glyph
  std::u16string logical = TextOf(font, g);
  // Visual order is the reverse of the clusters' logical order.
  EXPECT_EQ(logical, u"\u0645\u0644\u0627\u0633");
}

}  // namespace
}  // namespace kx::pdf
