// Faces with CFF outlines (the URW fonts fontconfig gives for Helvetica, Times
// and Courier; Noto Sans CJK): embedded as CID-keyed CFF subsets that real
// readers draw like the same text with fonts not embedded.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <iostream>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/fonts/cff_cid_keyed.h"
#include "pdf/fonts/cff_subset.h"
#include "platform/font_face.h"
#include "tests/pdf/fonts/memo_report_util.h"
#include "tests/support/case_name.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using test::AddMemo;

// Copies the string test::ReadFile returns into a byte vector, the form the CFF functions take;
// every byte, including NUL, is kept.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  const std::string text = test::ReadFile(path);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// True only if /usr/bin/python3 exists and running it with "import fontTools" exits with 0, so a
// module present but failing to import counts as absent.
bool HaveFontTools() {
  return std::filesystem::exists("/usr/bin/python3") &&
         test::RunCommand({"/usr/bin/python3", "-c", "import fontTools"}).exit_code == 0;
}

// Glyph indices of `text` in the face, by the face's own character map.
std::vector<std::uint16_t> GlyphsOf(const platform::FontFace& face, const std::u32string& text) {
  // EXPECT rather than ASSERT: ASSERT only works in functions returning void. A fresh FreeType
  // library per call keeps the function free of shared state.
  FT_Library library;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face ft;
  EXPECT_EQ(FT_New_Face(library, face.file_path().c_str(), face.face_index(), &ft), 0);
  std::vector<std::uint16_t> glyphs;
  // A character the character map lacks yields glyph 0, which the test below rejects; the cast
  // keeps indices up to 65535 unchanged.
  for (char32_t c : text) glyphs.push_back(static_cast<std::uint16_t>(FT_Get_Char_Index(ft, c)));
  FT_Done_Face(ft);
  FT_Done_FreeType(library);
  return glyphs;
}

// Decimal indices each followed by a comma, the last one included: {36, 72} gives "36,72,", and an
// empty list gives "". This is the form passed to check_cff.py.
std::string List(const std::vector<std::uint16_t>& glyphs) {
  std::string text;
  for (std::uint16_t g : glyphs) text += std::to_string(g) + ",";
  return text;
}

// One face to subset: the family asked of FontFace::Open, a part of the path proving fontconfig
// chose the expected file, characters whose glyphs the subset must keep, and characters whose
// glyphs it must drop.
struct FaceCase {
  std::u16string family;
  std::string file_part;  // a part of the file name fontconfig must give
  std::u32string used;
  std::u32string unused;
};

class CffFaceTest : public ::testing::TestWithParam<FaceCase> {};

TEST_P(CffFaceTest, SubsetIsCidKeyedAndDrawsTheSourceGlyphs) {
  const FaceCase& c = GetParam();
  const auto face = platform::FontFace::Open({c.family, false, false});
  // Without this check a different installed face would be subset and compared, and the test would
  // prove nothing about the named font.
  ASSERT_THAT(face->file_path(), HasSubstr(c.file_part))
      << "fontconfig gives " << face->file_path() << " (install fonts-urw-base35 and fonts-noto-cjk)";
  const auto data = ReadBytes(face->file_path());
  const auto index = static_cast<unsigned>(face->face_index());
  ASSERT_TRUE(HasCffOutlines(data, index));
  const auto used = GlyphsOf(*face, c.used);
  const auto unused = GlyphsOf(*face, c.unused);
  // Glyph 0 would mean the face lacks a character of `used`, so that character's glyph could not
  // be checked in the subset.
  for (std::uint16_t g : used) ASSERT_NE(g, 0) << "the face lacks a character of the test";
  const auto program = SubsetCffFont(data, index, used);
  // Only the used glyphs' outlines are kept, so the subset must be below a quarter of the whole
  // file.
  EXPECT_LT(program.size(), data.size() / 4);
  // A missing fontTools is a failure, not a skip, so the check below never goes unrun unnoticed.
  if (!HaveFontTools()) GTEST_FAIL() << "fontTools (python3-fonttools) is not installed";
  test::TempDir dir;
  test::WriteFile(dir / "program.cff", std::string(program.begin(), program.end()));
  // The script gets the source file, face index, subset file and both glyph lists; only output
  // beginning with "OK " passes.
  const auto check = test::RunCommand({"/usr/bin/python3", test::Fixture("truetype/check_cff.py").string(),
                                       face->file_path(), std::to_string(index), (dir / "program.cff").string(),
                                       List(used), List(unused)});
  EXPECT_THAT(check.out, StartsWith("OK "));
}

// The first three faces are name-keyed; the Noto row covers a source already CID-keyed.
INSTANTIATE_TEST_SUITE_P(
    Faces, CffFaceTest,
    ::testing::Values(FaceCase{u"Helvetica", "NimbusSans-Regular", U"Hamburg1967", U"QXZ"},
                      FaceCase{u"Times", "NimbusRoman-Regular", U"Ärger&Öl", U"QXZ"},
                      FaceCase{u"Courier", "NimbusMonoPS-Regular", U"{x}=42;", U"QXZ"},
                      // CID-keyed already: its font dictionaries are kept.
                      FaceCase{u"Noto Sans CJK SC", "NotoSansCJK", U"王小明山田太郎김민준", U"龍鳳"}));

// Arial has TrueType outlines, and the four bytes "OTTO" alone have an OpenType signature but no
// table directory; both must give false rather than throw.
TEST(CffProgramTest, FaceWithTrueTypeOutlinesIsNotCff) {
  const auto face = platform::FontFace::Open({u"Arial", false, false});
  EXPECT_FALSE(HasCffOutlines(ReadBytes(face->file_path()), static_cast<unsigned>(face->face_index())));
  EXPECT_FALSE(HasCffOutlines(std::vector<std::uint8_t>{'O', 'T', 'T', 'O'}, 0));
}

// A damaged program ends in a CffError naming the damage, never in a crash
// or a read outside it (the sanitizer build runs this too).
TEST(CffProgramTest, DamagedProgramsFailCleanly) {
  // Helvetica maps to NimbusSans, checked above as a CFF face.
  const auto face = platform::FontFace::Open({u"Helvetica", false, false});
  const auto data = ReadBytes(face->file_path());
  // The subset is already CID-keyed; its input is what HarfBuzz produced, so
  // damage a name-keyed program taken straight from the font.
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face ft;
  ASSERT_EQ(FT_New_Face(library, face->file_path().c_str(), face->face_index(), &ft), 0);
  FT_ULong length = 0;
  // The first call, with a null buffer, only reports the table's length; the second fills a buffer
  // of that size.
  ASSERT_EQ(FT_Load_Sfnt_Table(ft, FT_MAKE_TAG('C', 'F', 'F', ' '), 0, nullptr, &length), 0);
  std::vector<std::uint8_t> program(length);
  ASSERT_EQ(FT_Load_Sfnt_Table(ft, FT_MAKE_TAG('C', 'F', 'F', ' '), 0, program.data(), &length), 0);
  FT_Done_Face(ft);
  FT_Done_FreeType(library);

  // Whole, it converts.
  EXPECT_GT(MakeCidKeyedCff(program).size(), program.size() / 2);
  // Counts attempts that ended in a CffError; any other exception escapes and fails the test.
  int failures = 0;
  auto attempt = [&](std::span<const std::uint8_t> bytes) {
    try {
      MakeCidKeyedCff(bytes);
    } catch (const CffError& error) {
      // Every refusal names the program in the same way, whatever the damage.
      EXPECT_THAT(std::string(error.what()), StartsWith("CFF font program")) << error.what();
      ++failures;
    }
  };
  // Cut short anywhere before the outlines' end.
  for (std::size_t size = 0; size < 4096 && size < program.size(); size += 7) {
    // Prefixes of 0, 7, 14 and so on up to 4095 bytes: at most 586 attempts, each shorter than the
    // whole program.
    attempt(std::span<const std::uint8_t>(program.data(), size));
  }
  // At least 501 of those prefixes must be refused; the rest may still convert.
  EXPECT_GT(failures, 500);
  // Each byte of the header and dictionaries flipped.
  for (std::size_t at = 0; at < 600 && at < program.size(); ++at) {
    // A fresh copy per position, so each attempt carries exactly one damaged byte.
    auto damaged = program;
    // XOR with 0xA5 flips four bits of the byte, so the value always changes. A conversion that
    // succeeds passes; only a throw other than CffError, or a CffError with another message,
    // fails.
    damaged[at] ^= 0xA5;
    attempt(damaged);
  }
}

// One hand-made program and the exact message MakeCidKeyedCff must refuse it with.
struct DamagedCffCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string message;
};

class DamagedCffTest : public ::testing::TestWithParam<DamagedCffCase> {};

// A program that converts leaves "(no error)", which then shows as the mismatching message.
TEST_P(DamagedCffTest, IsRefusedWithTheReason) {
  std::string message = "(no error)";
  try {
    MakeCidKeyedCff(GetParam().bytes);
  } catch (const CffError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, GetParam().message);
}

// Bytes follow the CFF header (major 1, minor 0, header size 4, offset size 4) and then the Name
// INDEX (a two-byte count, then an offset size): an offset size of 5 exceeds the allowed 1 to 4,
// and a count of 0 names no font.
INSTANTIATE_TEST_SUITE_P(
    CffFonts, DamagedCffTest,
    ::testing::Values(
        DamagedCffCase{"Empty", {}, "CFF font program damaged: the header lies outside the font program"},
        DamagedCffCase{"UnknownVersion", {2, 0, 4, 4}, "CFF font program of an unknown version"},
        DamagedCffCase{"WideNameOffsets", {1, 0, 4, 4, 0, 1, 5},
                       "CFF font program damaged: the Name INDEX has offsets of 5 bytes"},
        DamagedCffCase{"NoFont", {1, 0, 4, 4, 0, 0, 0, 0}, "CFF font program with 0 fonts in it"}),
    kx::test::CaseName());

// --- Whole documents -------------------------------------------------------

struct Memo {
  // The family the memo is set in, the text it shows, and the UTF-8 line pdftotext must return for
  // it.
  std::u16string face;
  std::u16string text;
  std::string extracted;  // UTF-8, as pdftotext gives it
};

// The UTF-8 strings are the same characters as the UTF-16 texts; for Times, U+00C4 is the two
// bytes C3 84.
const std::vector<Memo>& Memos() {
  static const std::vector<Memo> memos = {
      {u"Helvetica", u"Helvetica Hamburg 1967", "Helvetica Hamburg 1967"},
      {u"Times", u"Times Roman \u00C4rger", "Times Roman \xC3\x84rger"},
      {u"Courier", u"Courier {x} = 42;", "Courier {x} = 42;"},
      {u"Noto Sans CJK SC", u"\u738B\u5C0F\u660E \u5C71\u7530\u592A\u90CE",
       "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E \xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E"},
  };
  return memos;
}

// Lays out one memo per face, 80 units apart starting at 60, and exports into `dir`. The file name
// depends only on `embedded`, so one directory can hold an embedded and a substituted export side
// by side.
std::filesystem::path ExportMemos(const test::TempDir& dir, bool embedded, bool compressed = true) {
  auto r = test::MakeReport();
  double top = 60;
  for (const Memo& m : Memos()) {
    AddMemo(*r, 0, top, m.text, m.face);
    top += 80;
  }
  // The report is prepared before it is exported.
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.settings().embedded_fonts = embedded;
  e.settings().compressed = compressed;
  const auto pdf = dir / (std::string(embedded ? "embedded" : "substituted") + ".pdf");
  e.filter().file_name = pdf.string();
  // EXPECT, since this function returns a value; a failed export still returns the path.
  EXPECT_TRUE(report::ExportReport(*r, e));
  return pdf;
}

TEST(CffDocumentTest, ReadersFindEveryFontEmbeddedAsCidType0C) {
  for (const char* tool : {"pdffonts", "pdftotext", "qpdf"}) {
    // Missing tools fail the test instead of skipping it.
    if (!test::HaveProgram(tool)) GTEST_FAIL() << tool << " is not installed";
  }
  test::TempDir dir;
  const auto pdf = ExportMemos(dir, true);
  const auto fonts = test::RunCommand({"pdffonts", pdf.string()});
  ASSERT_EQ(fonts.exit_code, 0) << fonts.out;
  for (const char* name : {"Helvetica ", "Times ", "Courier ", "Noto Sans CJK SC "}) {
    // Matching the name at a line start followed by a space finds that font's own row and not a
    // longer name that begins with it.
    const auto line = fonts.out.find(std::string("\n") + name);
    ASSERT_NE(line, std::string::npos) << name << "\n" << fonts.out;
    const std::string row = fonts.out.substr(line + 1, fonts.out.find('\n', line + 1) - line - 1);
    EXPECT_THAT(row, HasSubstr("CID Type 0C"));
    // The encoding column followed by "yes" in the embedded column, at pdffonts' column spacing.
    EXPECT_THAT(row, HasSubstr("Identity-H       yes"));
  }
  const auto text = test::RunCommand({"pdftotext", "-raw", pdf.string(), "-"});
  // With -raw the text comes in content stream order, so each memo appears as a whole line.
  for (const Memo& m : Memos()) EXPECT_THAT(text.out, HasSubstr(m.extracted + "\n"));
  const auto check = test::RunCommand({"qpdf", "--check", pdf.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  // A zero exit alone would still let qpdf report warnings.
  EXPECT_THAT(check.out, Not(HasSubstr("WARNING")));
}

TEST(CffDocumentTest, FontFileIsAFlaggedCffStream) {
  test::TempDir dir;
  // Uncompressed, so the font streams' bytes can be found and read directly.
  const std::string pdf = test::ReadFile(ExportMemos(dir, true, false));
  // Four font programs, each a CFF stream named as one, none a TrueType file.
  std::size_t programs = 0;
  // Each font file dictionary is followed by its stream; searching again from at + 1 finds the
  // next one.
  for (auto at = pdf.find("/Subtype /CIDFontType0C >>\r\nstream\r\n"); at != std::string::npos;
       at = pdf.find("/Subtype /CIDFontType0C >>\r\nstream\r\n", at + 1)) {
    const std::size_t start = at + std::string("/Subtype /CIDFontType0C >>\r\nstream\r\n").size();
    // The stream must begin with a CFF header: major version 1, minor 0, header size 4.
    EXPECT_EQ(pdf.compare(start, 3, std::string("\x01\x00\x04", 3)), 0);
    ++programs;
  }
  // One program per memo face, and no TrueType font file or CIDFontType2 font anywhere.
  EXPECT_EQ(programs, 4u);
  EXPECT_THAT(pdf, Not(HasSubstr("/FontFile2")));
  EXPECT_THAT(pdf, Not(HasSubstr("/CIDFontType2")));
  std::size_t descriptors = 0;
  // Four font descriptors that point at a FontFile3 stream, matching the four CFF programs.
  for (auto at = pdf.find("/FontFile3 "); at != std::string::npos; at = pdf.find("/FontFile3 ", at + 1)) ++descriptors;
  EXPECT_EQ(descriptors, 4u);
}

// A rasteriser: its display name, the executable that must be installed, and a function that
// builds the argument list from the PDF path and an output base name.
struct Renderer {
  const char* name;
  std::string program;
  std::function<std::vector<std::string>(const std::string& pdf, const std::string& out)> command;
};

// poppler comes first because the test uses entry 0 as the reference. With -singlefile pdftoppm
// writes out + ".pgm"; the other two are given that path, so each page lands at the same name.
const std::vector<Renderer>& Renderers() {
  static const std::vector<Renderer> renderers = {
      {"poppler", "pdftoppm",
       [](const std::string& pdf, const std::string& out) {
         return std::vector<std::string>{"pdftoppm", "-r", "96", "-gray", "-singlefile", pdf, out};
       }},
      {"MuPDF", "mutool",
       [](const std::string& pdf, const std::string& out) {
         return std::vector<std::string>{"mutool", "draw", "-q", "-r", "96", "-c", "gray", "-o", out + ".pgm", pdf, "1"};
       }},
      {"Ghostscript", "gs",
       [](const std::string& pdf, const std::string& out) {
         // -dSAFER limits file access while interpreting; the alpha bits turn on anti-aliasing for
         // text and graphics.
         return std::vector<std::string>{"gs",      "-q",   "-dNOPAUSE",       "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw",
                                         "-r96",    "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4",
                                         "-sOutputFile=" + out + ".pgm", pdf};
       }},
  };
  return renderers;
}

// A grayscale image: one byte per pixel, rows top to bottom; an empty Gray is 0 by 0.
struct Gray {
  int width = 0;
  int height = 0;
  std::string pixels;
};

// A binary PGM as the three readers write it.
Gray ReadPgm(const std::string& path) {
  // Reads the four header tokens (magic, width, height, maximum value), skipping whitespace and
  // comments. If a comment has no newline, find returns npos, the loop ends, and too few tokens
  // remain.
  const std::string data = test::ReadFile(path);
  std::size_t at = 0;
  std::vector<std::string> tokens;
  while (tokens.size() < 4 && at < data.size()) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    if (at < data.size() && data[at] == '#') {
      at = data.find('\n', at);
      continue;
    }
    const std::size_t start = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    tokens.push_back(data.substr(start, at - start));
  }
  Gray gray;
  // A short header or another magic gives the empty 0 by 0 Gray.
  if (tokens.size() < 4 || tokens[0] != "P5") return gray;
  gray.width = std::stoi(tokens[1]);
  gray.height = std::stoi(tokens[2]);
  // A single whitespace byte separates the header from the pixels, read as one byte each; substr
  // shortens the result if the file is truncated.
  gray.pixels = data.substr(at + 1, std::size_t(gray.width) * std::size_t(gray.height));
  return gray;
}

// Mean difference of 4 x 4 pixel block averages (0 to 255): small where the
// same glyphs stand at the same places, whatever each rasteriser's
// anti-aliasing; other glyphs or fonts give several times more.
double BlockDifference(const Gray& a, const Gray& b) {
  // Walks a's dimensions, so b must be at least as large; the caller asserts equal sizes. Partial
  // blocks at the right and bottom edges are skipped. An all-black block against an all-white one
  // adds |0 - 4080| / 16 = 255.
  constexpr int kBlock = 4;
  double total = 0;
  int blocks = 0;
  for (int by = 0; by + kBlock <= a.height; by += kBlock) {
    for (int bx = 0; bx + kBlock <= a.width; bx += kBlock) {
      int sum_a = 0;
      int sum_b = 0;
      for (int y = by; y < by + kBlock; ++y) {
        for (int x = bx; x < bx + kBlock; ++x) {
          sum_a += static_cast<unsigned char>(a.pixels[std::size_t(y) * std::size_t(a.width) + std::size_t(x)]);
          sum_b += static_cast<unsigned char>(b.pixels[std::size_t(y) * std::size_t(b.width) + std::size_t(x)]);
        }
      }
      total += std::abs(sum_a - sum_b) / double(kBlock * kBlock);
      ++blocks;
    }
  }
  // With no whole block, the worst possible value is returned, so a tiny image can never pass.
  return blocks == 0 ? 255 : total / blocks;
}

// The number of pixels darker than mid-gray, used as the amount of text drawn.
std::size_t Ink(const Gray& g) {
  return static_cast<std::size_t>(
      std::count_if(g.pixels.begin(), g.pixels.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
}

class CffRenderingTest : public ::testing::TestWithParam<Renderer> {};

// MuPDF and Ghostscript substitute fonts of their own for a font that is not
// embedded (with glyph indices as codes they draw other glyphs), so the
// reference is poppler's rendering of the document without embedded fonts:
// poppler draws those with the very faces fontconfig gives.
TEST_P(CffRenderingTest, EmbeddedDrawsLikeNotEmbedded) {
  const Renderer& renderer = GetParam();
  if (!test::HaveProgram(renderer.program)) GTEST_FAIL() << renderer.program << " is not installed";
  if (!test::HaveProgram("pdftoppm")) GTEST_FAIL() << "pdftoppm is not installed";
  test::TempDir dir;
  const auto substituted = ExportMemos(dir, false);
  // The reference: poppler rendering the document with no fonts embedded.
  const auto reference_run = test::RunCommand(Renderers()[0].command(substituted.string(), (dir / "ref").string()));
  ASSERT_EQ(reference_run.exit_code, 0) << reference_run.out;
  const Gray reference = ReadPgm((dir / "ref.pgm").string());

  const auto embedded = ExportMemos(dir, true);
  const auto run = test::RunCommand(renderer.command(embedded.string(), (dir / "page").string()));
  ASSERT_EQ(run.exit_code, 0) << run.out;
  // No complaint about the fonts (MuPDF may note that it lacks colour management).
  EXPECT_THAT(run.out, Not(HasSubstr("rror"))) << renderer.name << ": " << run.out;
  // "ont" matches "Font" and "font", so any message about fonts fails.
  EXPECT_THAT(run.out, Not(HasSubstr("ont"))) << renderer.name << ": " << run.out;
  const Gray page = ReadPgm((dir / "page.pgm").string());
  ASSERT_EQ(page.width, reference.width) << renderer.name;
  ASSERT_EQ(page.height, reference.height) << renderer.name;
  // The page must hold more than 100000 pixels, which rules out an empty or stub image.
  ASSERT_GT(page.pixels.size(), 100000u);
  const double difference = BlockDifference(page, reference);
  std::cout << renderer.name << ": mean 4x4 block difference " << difference << ", " << Ink(page) << " ink pixels ("
            << Ink(reference) << " in the reference)\n";
  EXPECT_GT(Ink(page), 1000u) << renderer.name << ": the text was not drawn";
  // On the 0 to 255 scale, 0.15 lets anti-aliasing differ but not glyphs or their positions.
  EXPECT_LT(difference, 0.15) << renderer.name;
}

// Each instance is named after its executable, e.g.
// Readers/CffRenderingTest.EmbeddedDrawsLikeNotEmbedded/gs.
INSTANTIATE_TEST_SUITE_P(Readers, CffRenderingTest, ::testing::ValuesIn(Renderers()),
                         [](const auto& case_info) { return std::string(case_info.param.program); });

}  // namespace
}  // namespace kx::pdf
