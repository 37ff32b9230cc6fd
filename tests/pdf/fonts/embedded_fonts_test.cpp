// Embedded fonts: each document font carries a standalone subset of its face that
// real readers load, with the source's glyph count and the used outlines intact.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "platform/font_face.h"
#include "tests/pdf/fonts/memo_report_util.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using test::AddMemo;

// The PostScript name from the descendant font, the font file's bytes, and the glyph indices
// listed in that font's /W.
struct EmbeddedFont {
  std::string base_font;
  std::string data;            // the font file stream's bytes
  std::vector<int> glyphs;     // from the descendant font's /W
};

// Reads every font file of an uncompressed document with the glyphs its font uses.
std::vector<EmbeddedFont> EmbeddedFonts(const std::string& pdf) {
  // A font file dictionary carries /Length and /Length1; a descendant is matched lazily from its
  // BaseFont to the first /W after it. [^] matches any character, newlines included.
  std::vector<EmbeddedFont> fonts;
  const std::regex file_dict("<< /Length (\\d+) /Length1 (\\d+) >>\r\nstream\r\n");
  const std::regex descendant("/Subtype /CIDFontType2\r\n/BaseFont /([^\r]+)\r\n[^]*?/W \\[ ([^\r]*)\\]");
  auto d = std::sregex_iterator(pdf.begin(), pdf.end(), descendant);
  // Font files and descendants are paired in the order they appear: the n-th font file gets the
  // n-th descendant.
  for (auto f = std::sregex_iterator(pdf.begin(), pdf.end(), file_dict); f != std::sregex_iterator(); ++f) {
    const auto start = static_cast<size_t>(f->position(0) + f->length(0));
    // A TrueType font file starts with the sfnt version 00 01 00 00; any other stream with this
    // dictionary is skipped.
    if (pdf.compare(start, 4, std::string("\0\1\0\0", 4)) != 0) continue;  // a CMap, not a font file
    EmbeddedFont font;
    // /Length gives the stream's byte count, so exactly the font file is copied.
    font.data = pdf.substr(start, std::stoul((*f)[1]));
    if (d != std::sregex_iterator()) {
      font.base_font = (*d)[1];
      const std::string w = (*d)[2];
      // Only "glyph [width]" entries are read; any /W entry of another form is not counted.
      const std::regex entry("(\\d+) \\[\\d+\\]");
      for (auto e = std::sregex_iterator(w.begin(), w.end(), entry); e != std::sregex_iterator(); ++e) {
        font.glyphs.push_back(std::stoi((*e)[1]));
      }
      ++d;
    }
    fonts.push_back(std::move(font));
  }
  return fonts;
}

// Two memos, in bold and in regular Arial, so the document has two fonts.
std::unique_ptr<report::Report> Certificate() {
  auto r = test::MakeReport();
  AddMemo(*r, 0, 100, u"JOHN SMITH", u"Arial", report::kFsBold);
  AddMemo(*r, 0, 200, u"Granted: December 16, 2026", u"Arial");
  return r;
}

TEST(EmbeddedFontsTest, SubsetsLoadInFreeTypeWithTheSourcesGlyphCount) {
  auto r = Certificate();
  PdfExport e;
  e.settings().compressed = false;
  e.settings().embedded_fonts = true;
  const std::string pdf = test::ExportToString(*r, e);
  const auto fonts = EmbeddedFonts(pdf);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].base_font, "Arial,Bold");
  EXPECT_EQ(fonts[1].base_font, "Arial");
  // Matches the font order asserted above.
  const bool bold[] = {true, false};

  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (size_t i = 0; i < fonts.size(); ++i) {
    const auto source = platform::FontFace::Open({u"Arial", bold[i], false});
    FT_Face face;
    // The face reads from fonts[i].data, which outlives it.
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(fonts[i].data.data()),
                                 static_cast<FT_Long>(fonts[i].data.size()), 0, &face),
              0);
    FT_Face original;
    ASSERT_EQ(FT_New_Face(library, source->file_path().c_str(), source->face_index(), &original), 0);
    // The subset keeps every glyph index, emptying unused glyphs instead of renumbering, so
    // indices from /W stay valid.
    EXPECT_EQ(face->num_glyphs, original->num_glyphs);
    ASSERT_FALSE(fonts[i].glyphs.empty());
    int points = 0;
    for (int glyph : fonts[i].glyphs) {
      ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE), 0);
      ASSERT_EQ(FT_Load_Glyph(original, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE), 0);
      // Equal point counts per used glyph show each outline was copied whole.
      EXPECT_EQ(face->glyph->outline.n_points, original->glyph->outline.n_points) << "glyph " << glyph;
      points += face->glyph->outline.n_points;
    }
    EXPECT_GT(points, 100);
    // A glyph the text does not use has no outline left.
    const FT_UInt unused = FT_Get_Char_Index(original, 'Q');
    ASSERT_EQ(FT_Load_Glyph(face, unused, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(face->glyph->outline.n_points, 0);
    FT_Done_Face(original);
    FT_Done_Face(face);
    // Much smaller than the whole face: only the used outlines are kept.
    EXPECT_LT(fonts[i].data.size(), source->FileData().size() / 2);
  }
  FT_Done_FreeType(library);
}

TEST(EmbeddedFontsTest, FontToolsFindsTheUsedOutlinesIdenticalAndTheRestEmpty) {
  // Handles a missing python3 as the macro defines.
  KX_REQUIRE_PROGRAM("python3");
  test::TempDir dir;
  auto r = Certificate();
  PdfExport e;
  e.settings().compressed = false;
  e.settings().embedded_fonts = true;
  const auto fonts = EmbeddedFonts(test::ExportToString(*r, e));
  ASSERT_EQ(fonts.size(), 2u);
  const bool bold[] = {true, false};
  for (size_t i = 0; i < fonts.size(); ++i) {
    const auto subset = dir / ("subset" + std::to_string(i) + ".ttf");
    test::WriteFile(subset, fonts[i].data);
    // Forms "used:36,72": the loop leaves a comma after each index and pop_back drops the last
    // one.
    std::string used = "used:";
    for (int g : fonts[i].glyphs) used += std::to_string(g) + ",";
    used.pop_back();
    const auto source = platform::FontFace::Open({u"Arial", bold[i], false})->file_path();
    const auto check = test::RunCommand(
        {"/usr/bin/python3", test::Fixture("truetype/check_subset.py").string(), source, subset.string(), used});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_THAT(check.out, StartsWith("OK"));
    // Every table's checksum true, and nothing else for fontTools to warn about.
    const auto clean =
        test::RunCommand({"/usr/bin/python3", test::Fixture("truetype/check_clean.py").string(), subset.string()});
    // check_clean.py must print only "CLEAN" followed by a newline.
    EXPECT_EQ(clean.out, "CLEAN\n");
  }
}

TEST(EmbeddedFontsTest, ReadersSeeEmbeddedFontsAndTheText) {
  KX_REQUIRE_PROGRAM("pdffonts");
  KX_REQUIRE_PROGRAM("qpdf");
  test::TempDir dir;
  auto r = Certificate();
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.settings().embedded_fonts = true;
  e.filter().file_name = (dir / "embedded.pdf").string();
  ASSERT_TRUE(report::ExportReport(*r, e));
  const auto fonts = test::RunCommand({"pdffonts", (dir / "embedded.pdf").string()});
  // Spacing follows pdffonts' columns: name, type, encoding, then the embedded, subset and Unicode
  // columns.
  EXPECT_THAT(fonts.out,
              HasSubstr("Arial,Bold                           CID TrueType      Identity-H       yes no  yes"));
  EXPECT_THAT(fonts.out,
              HasSubstr("Arial                                CID TrueType      Identity-H       yes no  yes"));
  const auto text = test::RunCommand({"pdftotext", (dir / "embedded.pdf").string(), "-"});
  EXPECT_THAT(text.out, HasSubstr("JOHN SMITH"));
  EXPECT_THAT(text.out, HasSubstr("Granted: December 16, 2026"));
  const auto check = test::RunCommand({"qpdf", "--check", (dir / "embedded.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_THAT(check.out, Not(HasSubstr("WARNING")));
}

TEST(EmbeddedFontsTest, EmbeddedAndSubstitutedRenderingsAgree) {
  KX_REQUIRE_PROGRAM("pdftoppm");
  test::TempDir dir;
  std::string pages[2];
  for (int embed = 0; embed < 2; ++embed) {
    auto r = Certificate();
    r->PrepareReport();
    PdfExport e;
    test::Quiet(e);
    e.settings().embedded_fonts = embed == 1;
    const auto pdf = dir / ("page" + std::to_string(embed) + ".pdf");
    e.filter().file_name = pdf.string();
    ASSERT_TRUE(report::ExportReport(*r, e));
    // Without -singlefile pdftoppm appends the page number, so page 1 becomes r0-1.pgm or
    // r1-1.pgm.
    const auto run = test::RunCommand({"pdftoppm", "-r", "96", "-gray", pdf.string(), (dir / ("r" + std::to_string(embed))).string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    pages[embed] = test::ReadFile(dir / ("r" + std::to_string(embed) + "-1.pgm"));
  }
  // The whole files are compared byte by byte, headers included; equal sizes mean equal
  // dimensions.
  ASSERT_EQ(pages[0].size(), pages[1].size());
  double total = 0;
  size_t ink = 0;
  for (size_t i = 0; i < pages[0].size(); ++i) {
    total += std::abs(int(static_cast<unsigned char>(pages[0][i])) - int(static_cast<unsigned char>(pages[1][i])));
    // Ink is counted on the embedded rendering, pages[1].
    ink += static_cast<unsigned char>(pages[1][i]) < 128;
  }
  EXPECT_GT(ink, 500u) << "the text was not drawn";
  // Both draw Liberation Sans: the same glyphs at the same places.
  EXPECT_LT(total / static_cast<double>(pages[0].size()), 0.05);
}

// Without embedding, the report's own fonts are only named; the fallback faces that
// draw what they lack are embedded all the same, as no reader has them. One of each
// outline format: Noto Sans Arabic (TrueType) and Noto Sans CJK (CFF).
TEST(EmbeddedFontsTest, FallbackFacesAreEmbeddedWhenTheReportFontsAreNot) {
  KX_REQUIRE_PROGRAM("pdffonts");
  KX_REQUIRE_PROGRAM("qpdf");
  // Both settings: the fallback faces must be embedded in either case.
  for (const bool embedded : {false, true}) {
    test::TempDir dir;
    auto r = test::MakeReport();
    AddMemo(*r, 0, 60, u"Ann \u738B\u5C0F\u660E Lee");
    AddMemo(*r, 0, 140, u"Ann \u0646\u0627\u0635\u0631 Lee", u"Arial", report::kFsBold);
    r->PrepareReport();
    PdfExport e;
    test::Quiet(e);
    e.settings().embedded_fonts = embedded;
    const auto pdf = dir / "fallback.pdf";
    e.filter().file_name = pdf.string();
    ASSERT_TRUE(report::ExportReport(*r, e));
    const auto fonts = test::RunCommand({"pdffonts", pdf.string()});
    ASSERT_EQ(fonts.exit_code, 0) << fonts.out;
    std::istringstream rows(fonts.out);
    std::string row;
    int own = 0, fallback = 0;
    // The first two lines are pdffonts' header and rule.
    for (int k = 0; std::getline(rows, row); ++k) {
      if (k < 2 || row.empty()) continue;
      std::istringstream fields(row);
      std::vector<std::string> f;
      for (std::string word; fields >> word;) f.push_back(word);
      ASSERT_GE(f.size(), 6u) << row;
      // rfind with position 0 tests only for the prefix "Arial".
      const bool is_own = f[0].rfind("Arial", 0) == 0;
      (is_own ? own : fallback) += 1;
      // The type column may hold spaces ("CID TrueType"), so the embedded column is counted from
      // the end: the last five fields are emb, sub, uni, object and generation.
      EXPECT_EQ(f[f.size() - 5], embedded || !is_own ? "yes" : "no") << row;
    }
    // Two rows named Arial and two of fallback faces, in both settings.
    EXPECT_EQ(own, 2) << fonts.out;
    EXPECT_EQ(fallback, 2) << fonts.out;
    const auto check = test::RunCommand({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_THAT(check.out, Not(HasSubstr("WARNING")));
  }
}

}  // namespace
}  // namespace kx::pdf
