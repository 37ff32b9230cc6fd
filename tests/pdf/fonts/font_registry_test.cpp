// Document fonts: matching, names, and the five objects of a font byte for byte.

#include "pdf/fonts/font_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "pdf/pdf_strings.h"
#include "tests/pdf/fonts/memo_report_util.h"
#include "tests/support/case_name.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::AddMemo;
using test::ExportToString;
using test::ObjectText;

// Builds a report font from a face name and style bits alone, so every other field keeps its
// default and only these two can set fonts apart.
report::ReportFont Font(std::u16string name, unsigned style = 0) {
  report::ReportFont f;
  f.name = std::move(name);
  f.style = style;
  return f;
}

// FindPageFont returns a registry index and adds a font the first time a face and style pair is
// asked for; underline and strike-out count as styles here, giving entries 2 and 3.
TEST(FontRegistryTest, MatchesByExactFaceNameAndStyle) {
  FontRegistry fonts;
  EXPECT_EQ(fonts.FindPageFont(Font(u"Arial", report::kFsBold)), 0);
  EXPECT_EQ(fonts.FindPageFont(Font(u"Arial")), 1);
  auto big = Font(u"Arial", report::kFsBold);
  big.height = -40;
  big.color = report::kClRed;
  EXPECT_EQ(fonts.FindPageFont(big), 0);  // size and colour do not count
  EXPECT_EQ(fonts.FindPageFont(Font(u"Arial", report::kFsUnderline)), 2);
  EXPECT_EQ(fonts.FindPageFont(Font(u"Arial", report::kFsStrikeOut)), 3);
  EXPECT_EQ(fonts.FindPageFont(Font(u"arial")), 4);  // letter case counts
  // For a style-simulated face the style does not count, so bold and regular share entry 5; letter
  // case of the face still does, so the lower-case italic request becomes entry 6.
  EXPECT_EQ(fonts.FindPageFont(Font(u"MS UI Gothic", report::kFsBold)), 5);
  EXPECT_EQ(fonts.FindPageFont(Font(u"MS UI Gothic")), 5);
  EXPECT_EQ(fonts.FindPageFont(Font(u"ms ui gothic", report::kFsItalic)), 6);
  ASSERT_EQ(fonts.fonts().size(), 7u);
  // Each font is named /F plus its index, and page_fonts holds the same pointers in the same
  // order.
  for (std::size_t i = 0; i < fonts.fonts().size(); ++i) {
    EXPECT_EQ(fonts.fonts()[i]->name, "/F" + std::to_string(i));
    EXPECT_EQ(fonts.page_fonts()[i], fonts.fonts()[i].get());
  }
  // The underline-only entry still has the plain base name, and entry 5, asked for as bold,
  // carries no ",Bold" suffix.
  EXPECT_EQ(fonts.fonts()[2]->GetFontName(), "Arial");
  EXPECT_EQ(fonts.fonts()[5]->GetFontName(), "MS#20UI#20Gothic");
  fonts.Clear();
  EXPECT_TRUE(fonts.fonts().empty());
  EXPECT_TRUE(fonts.page_fonts().empty());
}

// The style-simulated check folds letter case, full-width letters included, but wants the whole
// name, so a trailing space or a different face fails.
TEST(FontRegistryTest, StyleSimulatedFontsIgnoreLetterCase) {
  EXPECT_TRUE(IsStyleSimulatedName(u"MS UI Gothic"));
  EXPECT_TRUE(IsStyleSimulatedName(u"ms ui GOTHIC"));
  EXPECT_TRUE(IsStyleSimulatedName(u"\uFF2D\uFF33 \u660E\u671D"));
  EXPECT_TRUE(IsStyleSimulatedName(u"\uFF4D\uFF53 \uFF50\u30B4\u30B7\u30C3\u30AF"));  // full-width lower case
  EXPECT_FALSE(IsStyleSimulatedName(u"MS Gothic"));
  EXPECT_FALSE(IsStyleSimulatedName(u"MS UI Gothic "));
}

// name labels the case for CaseName; base_font is the PDF name expected for face plus style.
struct NameCase {
  const char* name;
  std::u16string face;
  unsigned style;
  std::string base_font;
};

class BaseFontNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BaseFontNameTest, IsTheFaceAndStyleAsAPdfName) {
  PdfFont font(Font(GetParam().face, GetParam().style));
  EXPECT_EQ(font.GetFontName(), GetParam().base_font);
}

// Bytes outside ! to ~, the delimiters and '#' itself become '#' and two upper-case hex digits:
// "#20" gives "#2320", e gives "#E9", and a character the code page lacks becomes '?', which needs
// no escape.
INSTANTIATE_TEST_SUITE_P(
    FontRegistry, BaseFontNameTest,
    ::testing::Values(
        NameCase{"Bold", u"Arial", report::kFsBold, "Arial,Bold"},
        NameCase{"Italic", u"Arial", report::kFsItalic, "Arial,Italic"},
        NameCase{"BoldItalicUnderlined", u"Arial", report::kFsBold | report::kFsItalic | report::kFsUnderline,
                 "Arial,BoldItalic"},
        NameCase{"Spaces", u"MS Sans Serif", report::kFsItalic, "MS#20Sans#20Serif,Italic"},
        NameCase{"Delimiters", u"A(b)%<c>[d]{e}/f#", 0, "A#28b#29#25#3Cc#3E#5Bd#5D#7Be#7D#2Ff#23"},
        // White space, control characters and DEL are bytes outside ! to ~ as well.
        NameCase{"Controls", u"Tab\tNew\nline\x01\x7F~!", 0, "Tab#09New#0Aline#01#7F~!"},
        NameCase{"NumberSign", u"#20", report::kFsItalic, "#2320,Italic"},
        NameCase{"Latin1", u"Caf\u00E9 \u00DF", 0, "Caf#E9#20#DF"},
        NameCase{"OutsideTheCodePage", u"\uFF2D\uFF33 \u660E\u671D", report::kFsBold, "??#20??"}),
    kx::test::CaseName());

// The objects one font writes, from the font's own metrics and glyphs.
std::string ExpectedFontObjects(const PdfFont& font, const std::string& n, std::uint32_t first, std::uint32_t type0,
                                const std::string& cmap) {
  const auto& m = font.metrics();
  // The four objects take consecutive numbers from first (descriptor, ToUnicode stream, CID system
  // info, CID font), while the Type0 object keeps its own number.
  const std::uint32_t d = first, u = first + 1, s = first + 2, c = first + 3;
  // round((weight / 65)^2) + 50 for the two weights the Arial faces have.
  const int stem = m.weight == 700 ? 166 : m.weight == 400 ? 88 : -1;
  // Each used glyph gets its own one-element width array in order of first use; with no glyphs
  // this is "/W [ ]".
  std::string widths = "/W [ ";
  for (std::size_t i = 0; i < font.used_alphabet().size(); ++i) {
    widths += std::to_string(font.used_alphabet()[i]) + " [" + std::to_string(font.widths()[i]) + "] ";
  }
  widths += "]";
  const auto num = [](int v) { return std::to_string(v); };
  // The ToUnicode stream is written uncompressed here, so /Length and /Length1 are both its byte
  // count.
  return std::to_string(d) + " 0 obj\r\n<<\r\n/Type /FontDescriptor\r\n/FontName /" + n + "\r\n/FontFamily /" + n +
         "\r\n/Flags 32\r\n/FontBBox [" + num(m.bbox_left) + " " + num(m.bbox_bottom) + " " + num(m.bbox_right) + " " +
         num(m.bbox_top) + " ]\r\n/ItalicAngle " + num(m.italic_angle) + "\r\n/Ascent " + num(m.ascent) +
         "\r\n/Descent " + num(m.descent) + "\r\n/Leading " + num(m.internal_leading) + "\r\n/CapHeight " +
         num(m.cell_height) + "\r\n/StemV " + num(stem) + "\r\n/AvgWidth " + num(m.avg_char_width) + "\r\n/MxWidth " +
         num(m.max_char_width) + "\r\n/MissingWidth " + num(m.avg_char_width) + "\r\n>>\r\nendobj\r\n" +
         std::to_string(u) + " 0 obj\r\n<< /Length " + num(int(cmap.size())) + " /Length1 " + num(int(cmap.size())) +
         " >>\r\nstream\r\n" + cmap + "endstream\r\nendobj\r\n" + std::to_string(s) +
         " 0 obj\r\n<<\r\n/Registry (Adobe) /Ordering (Identity) /Supplement 0\r\n>>\r\nendobj\r\n" +
         std::to_string(c) + " 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /CIDFontType2\r\n/BaseFont /" + n +
         "\r\n/CIDSystemInfo " + std::to_string(s) + " 0 R\r\n/FontDescriptor " + std::to_string(d) + " 0 R\r\n" +
         widths + "\r\n>>\r\nendobj\r\n" + std::to_string(type0) +
         " 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type0\r\n/BaseFont /" + n +
         "\r\n/Encoding /Identity-H\r\n/DescendantFonts [" + std::to_string(c) + " 0 R]\r\n/ToUnicode " +
         std::to_string(u) + " 0 R\r\n>>\r\nendobj\r\n";
}

// count must equal the number of bfchar lines in entries, since it is written as the block's size.
std::string CMap(const std::string& cmap_name, const std::string& entries, std::size_t count) {
  return "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n/CIDSystemInfo\r\n<< /Registry "
         "(Adobe)\r\n/Ordering (UCS)\r\n/Ordering (Identity)\r\n/Supplement 0\r\n>> def\r\n/CMapName /" +
         cmap_name + " def\r\n/CMapType 2 def\r\n1 begincodespacerange\r\n<0000> <FFFF>\r\nendcodespacerange\r\n" +
         std::to_string(count) + " beginbfchar\r\n" + entries +
         "endbfchar\r\nendcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
}

// Four upper-case hex digits, e.g. 0x41 gives "0041", as ToUnicode entries are written.
std::string Hex4(unsigned v) {
  char t[8];
  std::snprintf(t, sizeof t, "%04X", v);
  return t;
}

// The bold memo is added first, so it takes /F0 and the reserved object 3; the regular one takes
// /F1 and object 4.
TEST(FontObjectsTest, CertificateFontsByteForByte) {
  auto r = test::MakeReport();
  AddMemo(*r, 0, 100, u"AVA", u"Arial", report::kFsBold);
  AddMemo(*r, 0, 200, u"VAT", u"Arial");
  const std::string pdf = ExportToString(*r);

  // Objects: 1 pages, 2 content, 3 and 4 the two fonts' numbers, 5 the page; the
  // fonts follow from 6 in registry order.
  PdfFont bold(Font(u"Arial", report::kFsBold));
  // A fresh font remapping the same text records the same glyphs in the same order as the export
  // did.
  bold.RemapString(u"AVA", false);
  ASSERT_EQ(bold.used_alphabet().size(), 2u);
  // Glyph 0 stands for A (0041) and glyph 1 for V (0056), in order of first use.
  const std::string bold_cmap =
      CMap("Arial+Bold",
           "<" + Hex4(bold.used_alphabet()[0]) + "> <0041>\r\n<" + Hex4(bold.used_alphabet()[1]) + "> <0056>\r\n", 2);
  PdfFont regular(Font(u"Arial"));
  regular.RemapString(u"VAT", false);
  std::string entries;
  for (std::size_t i = 0; i < 3; ++i) {
    entries += "<" + Hex4(regular.used_alphabet()[i]) + "> <" + Hex4(u"VAT"[i]) + ">\r\n";
  }
  // Bold writes objects 6 to 9 and regular 10 to 13; each appends its Type0 object under the
  // reserved number.
  const std::string expected = ExpectedFontObjects(bold, "Arial,Bold", 6, 3, bold_cmap) +
                               ExpectedFontObjects(regular, "Arial", 10, 4, CMap("Arial", entries, 3));
  const auto start = pdf.find("6 0 obj\r\n");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(pdf.substr(start, expected.size()), expected);
  EXPECT_THAT(pdf, HasSubstr("/Font << /F0 3 0 R /F1 4 0 R >>"));
  // The Type0 object's cross-reference entry points at it, not at the reservation.
  const auto xref = pdf.find("0000000000 65535 f\r\n", pdf.find("xref\r\n"));
  // Adding 2 skips the line break in front, so the offset points at the "3" of the header.
  const auto type0_offset = pdf.find("\r\n3 0 obj\r\n") + 2;
  char entry[32];
  // The offset is zero-padded to ten digits, e.g. 1234 gives "0000001234 00000 n".
  std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", type0_offset);
  EXPECT_EQ(pdf.substr(xref + 3 * 20, 20), entry);  // the entry of object 3
}

// A memo of line breaks alone still registers its font and writes its objects, with no widths, an
// empty bfchar block and no text block drawn.
TEST(FontObjectsTest, FontOfEmptyLinesOnlyHasNoGlyphs) {
  auto r = test::MakeReport();
  AddMemo(*r, 0, 100, u"\r\n\r\n", u"Arial", report::kFsItalic);
  const std::string pdf = ExportToString(*r);
  EXPECT_THAT(pdf, HasSubstr("/W [ ]\r\n"));
  EXPECT_THAT(pdf, HasSubstr("0 beginbfchar\r\nendbfchar\r\n"));
  EXPECT_THAT(pdf, HasSubstr("/BaseFont /Arial,Italic\r\n"));
  EXPECT_THAT(pdf, Not(HasSubstr("BT\r\n")));
}

// The font first used on page two appears in the resources of page two and of page three, which
// has no memo.
TEST(FontObjectsTest, FontFirstUsedOnPageTwo) {
  auto r = test::MakeReport(3);
  AddMemo(*r, 0, 100, u"Page one", u"Arial");
  AddMemo(*r, 1, 100, u"Page two", u"Arial", report::kFsBold);
  const std::string pdf = ExportToString(*r);
  std::vector<std::string> resources;
  // Each match is cut at its first ">>", which closes the font dictionary.
  for (auto p = pdf.find("/Font << "); p != std::string::npos; p = pdf.find("/Font << ", p + 1)) {
    resources.push_back(pdf.substr(p, pdf.find(">>", p) + 2 - p));
  }
  ASSERT_EQ(resources.size(), 3u);
  EXPECT_EQ(resources[0], "/Font << /F0 3 0 R >>");
  EXPECT_EQ(resources[1], "/Font << /F0 3 0 R /F1 6 0 R >>");
  EXPECT_EQ(resources[2], resources[1]);
}

// 94 printable ASCII characters plus 64 Latin-1 letters give 158, more than 150; word wrap is off
// so they stay on one line.
TEST(FontObjectsTest, MoreThanHundredGlyphsInOneBlock) {
  std::u16string text;
  for (char16_t c = 0x21; c < 0x7F; ++c) text += c;
  for (char16_t c = 0xC0; c < 0x100; ++c) text += c;
  auto r = test::MakeReport();
  auto& m = AddMemo(*r, 0, 100, text);
  m.word_wrap = false;
  const std::string pdf = ExportToString(*r);
  PdfFont font(Font(u"Arial"));
  font.RemapString(text, false);
  const std::size_t n = font.used_alphabet().size();
  ASSERT_GT(n, 150u);
  EXPECT_THAT(pdf, HasSubstr("\r\n" + std::to_string(n) + " beginbfchar\r\n"));
  // Only one bfchar block holds all the entries, however many there are.
  EXPECT_EQ(pdf.find("beginbfchar"), pdf.rfind("beginbfchar"));
  // In order of first use, not sorted.
  std::string entries;
  // The i-th recorded glyph is paired with the i-th character, since every character of the text
  // is distinct.
  for (std::size_t i = 0; i < n; ++i) entries += "<" + Hex4(font.used_alphabet()[i]) + "> <" + Hex4(text[i]) + ">\r\n";
  EXPECT_THAT(pdf, HasSubstr(entries + "endbfchar"));
}

// Inflates into a buffer of the expected size and trims it to what zlib wrote; a failure returns
// "<bad>" so the comparison shows it.
std::string Inflate(const std::string& packed, std::size_t size) {
  std::string out(size, '\0');
  uLongf out_size = size;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &out_size, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK) {
    return "<bad>";
  }
  out.resize(out_size);
  return out;
}

TEST(FontObjectsTest, CompressedCMapAndEmbeddedFontFile) {
  auto r = test::MakeReport();
  AddMemo(*r, 0, 100, u"Hi");
  PdfExport e;
  e.settings().compressed = true;
  e.settings().embedded_fonts = true;
  const std::string pdf = ExportToString(*r, e);
  // 1 pages, 2 content, 3 font, 4 page; then F 5, D 6, U 7.
  const std::string file = ObjectText(pdf, 5);
  // The same glyphs used in the same order pack to the same subset.
  PdfFont font(Font(u"Arial"));
  font.RemapString(u"Hi", false);
  // The unpacked subset; its size is what /Length1 must give.
  const auto raw = font.GetFontFile();
  const std::string dict_start = "5 0 obj\r\n<< /Length ";
  ASSERT_EQ(file.substr(0, dict_start.size()), dict_start);
  const std::size_t packed_size = std::stoul(file.substr(dict_start.size()));
  // Two spaces come before /Filter.
  const std::string dict = "<< /Length " + std::to_string(packed_size) + "  /Filter /FlateDecode /Length1 " +
                           std::to_string(raw.size()) + " >>\r\nstream\r\n";
  // Offset 9 skips "5 0 obj" and its line break.
  ASSERT_EQ(file.substr(9, dict.size()), dict);
  const std::string packed = file.substr(9 + dict.size(), packed_size);
  EXPECT_EQ(Inflate(packed, raw.size()), std::string(raw.begin(), raw.end()));
  // The packed font stream is followed by a line break before "endstream".
  EXPECT_EQ(file.substr(9 + dict.size() + packed_size), "\r\nendstream\r\nendobj\r\n");
  EXPECT_THAT(ObjectText(pdf, 6), HasSubstr("/MissingWidth "));
  EXPECT_THAT(ObjectText(pdf, 6), HasSubstr("\r\n/FontFile2 5 0 R\r\n>>"));

  const std::string cmap = ObjectText(pdf, 7);
  const auto length_end = cmap.find("  /Filter");
  // The search for "/Length " with its space does not match "/Length1".
  const std::size_t cmap_packed = std::stoul(cmap.substr(cmap.find("/Length ") + 8));
  const std::size_t cmap_size = std::stoul(cmap.substr(cmap.find("/Length1 ") + 9));
  ASSERT_NE(length_end, std::string::npos);
  // Adding 8 skips "stream" and its line break, to the first packed byte.
  const auto data = cmap.find("stream\r\n") + 8;
  const std::string text = Inflate(cmap.substr(data, cmap_packed), cmap_size);
  // 38 is the length of the first line with its line break.
  EXPECT_EQ(text.substr(0, 38), "/CIDInit /ProcSet findresource begin\r\n");
  EXPECT_THAT(text, HasSubstr("/CMapName /Arial def\r\n"));
  // A compressed map is followed by "endstream" at once.
  EXPECT_EQ(cmap.substr(data + cmap_packed), "endstream\r\nendobj\r\n");
}

// Without embedding there is no font-file object, so the descriptor takes object 5.
TEST(FontObjectsTest, NotEmbeddedHasNoFontFile) {
  auto r = test::MakeReport();
  AddMemo(*r, 0, 100, u"Hi");
  const std::string pdf = ExportToString(*r);
  EXPECT_THAT(pdf, Not(HasSubstr("/FontFile2")));
  EXPECT_THAT(ObjectText(pdf, 5), HasSubstr("/Type /FontDescriptor"));
}

}  // namespace
}  // namespace kx::pdf
