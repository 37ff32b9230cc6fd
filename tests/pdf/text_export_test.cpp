// Memo views as text: the operators of the text road, byte for byte, with the lines,
// line height and widths taken from the layout object.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include <hb.h>

#include "pdf/fonts/pdf_font.h"
#include "pdf/pdf_strings.h"
#include "report/draw_text.h"
#include "report/memo_layout.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using report::MemoView;
using test::AddView;
using test::ExportToString;
using test::FirstContent;

// Letter portrait without margins: PdfY(y) = 792.0005 - 0.75 y.
std::unique_ptr<report::Report> Page() { return test::MakeReport(1, 215.9, 279.4, 0); }
// Page size in points: millimetres × pixels per millimetre × 0.75, e.g. 215.9 mm → 816 px → 612
// pt; both offsets are zero, like the report's margins.
const PageGeometry kPage{Real(215.9 * report::kPixelsPerMm * 0.75), Real(279.4 * report::kPixelsPerMm * 0.75), 0, 0};

// What the layout object makes of a memo: its lines, line height and line widths.
struct Layout {
  // One entry per laid-out line; empty lines keep their entry.
  std::vector<std::u16string> lines;
  // Line height in report pixels.
  Real lh = 0;
  // Width of each line in report pixels, measured on its own.
  std::vector<Real> widths;
};

// Repeats the export's layout on the shared DrawText, held under a DrawTextLock for the whole
// call. LayOutMemo sets the lines and line height; then each line is set alone with the memo's
// character and line spacing and measured with CalcWidth.
Layout LayOut(const MemoView& memo) {
  auto& text = report::DrawText::Shared();
  report::DrawTextLock lock(text);
  report::LayOutMemo(text, memo);
  // The lines and line height are taken before the measuring loop reconfigures the shared object.
  Layout layout{text.lines(), text.LineHeight(), {}};
  text.SetGaps(0, memo.char_spacing, memo.line_spacing);
  for (const auto& line : layout.lines) {
    text.SetText(std::vector<std::u16string>{line});
    layout.widths.push_back(text.CalcWidth());
  }
  return layout;
}

// The glyph string a fresh document font writes for a line.
std::string Glyphs(const report::ReportFont& font, std::u16string_view line, bool rtl = false) {
  // Builds a PdfFont from the report font and writes its remapped string as the hex operand of Tj.
  PdfFont pdf_font(font);
  return "<" + HexUtf16(pdf_font.RemapString(line, rtl)) + "> Tj\r\n";
}

std::string Clip(const MemoView& m) {
  const Real fw = m.frame.width;
  // The memo grown by the frame width on every side, in points. Its PDF y is the bottom edge, top
  // + height + frame width, because PDF y runs up. With frame width 1, a 200 × 80 memo at (100,
  // 100) clips 151.5 × 61.5 points from (74.25, 656.25).
  return PdfNumber(kPage.PdfX(Real(m.left) - fw)) + " " + PdfNumber(kPage.PdfY(Real(m.top) + m.height + fw)) + " " +
         PdfNumber(Real(0.75) * (2 * fw + m.width)) + " " + PdfNumber(Real(0.75) * (2 * fw + m.height)) +
         " re\r\nW\r\nn\r\n";
}

std::string Td(Real x, Real y) { return PdfNumber(x) + " " + PdfNumber(y) + " Td\r\n"; }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Searching again from p + 1 also counts overlapping matches.
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A blue, centred memo at a fixed left and width, with gap_x 2, gap_y 1 and line spacing 2.
MemoView& CertificateMemo(report::Report& r, double top, int height_px, bool bold, std::u16string text) {
  auto& m = AddView<MemoView>(r, 0, 96.5, top, 600.94527, 40);
  m.font.name = u"Arial";
  m.font.height = height_px;
  m.font.style = bold ? unsigned(report::kFsBold) : 0u;
  m.font.color = report::kClBlue;
  m.h_align = report::HAlign::kCenter;
  m.gap_x = 2;
  m.gap_y = 1;
  m.line_spacing = 2;
  m.text = std::move(text);
  return m;
}

TEST(TextExportTest, CertificateMemosWriteOneCentredTextObjectEach) {
  auto r = Page();
  auto& name = CertificateMemo(*r, 300, -24, true, u"JOHN Q. PUBLIC");
  auto& date = CertificateMemo(*r, 360, -23, false, u"Granted: 1 January 2026");
  // The copies carry abs_left and abs_top set here, so LayOut and the expected positions use the
  // memo's place on the page.
  MemoView name_copy = name, date_copy = date;
  name_copy.abs_left = date_copy.abs_left = 96.5;
  name_copy.abs_top = 300;
  date_copy.abs_top = 360;

  std::string expected;
  for (const auto* m : {&name_copy, &date_copy}) {
    const Layout layout = LayOut(*m);
    ASSERT_EQ(layout.lines.size(), 1u);
    // The Tf lines expect 18 and 17 points for heights of −24 and −23 pixels.
    const int size = m->font.Size();
    // The usable width leaves out the shadow.
    const Real c = Real(m->width) - m->frame.shadow_width;
    // Left edge plus 1.5 × gap_x and 0.01 × size, plus half of what the line leaves of the width
    // between the gaps.
    const Real x = kPage.PdfX(Real(m->abs_left) + 1.5L * m->gap_x + 0.01L * size + (c - 2 * m->gap_x - layout.widths[0]) / 2);
    // Baseline: top plus gap_y, minus 0.1 × size, plus one line height.
    const Real y = kPage.PdfY(Real(m->abs_top) + m->gap_y - 0.1L * size + layout.lh);
    // The name memo uses /F0 and the date memo /F1, in page order, each wrapped in q and Q with
    // its own clip.
    expected += "q\r\n" + Clip(*m) + (m == &name_copy ? "/F0 18 Tf\r\n" : "/F1 17 Tf\r\n") + "0.00 0.00 1.00 rg\r\n" +
                "BT\r\n" + Td(x, y) + Glyphs(m->font, layout.lines[0]) + "ET\r\nQ\r\n";
  }
  const std::string pdf = ExportToString(*r);
  EXPECT_EQ(FirstContent(pdf), expected);
  EXPECT_EQ(Count(pdf, "2 Tr"), 0u);  // Arial has real bold faces
}

TEST(TextExportTest, CharacterSpacingShiftsOnlyRightAlignedLines) {
  for (auto align : {report::HAlign::kRight, report::HAlign::kCenter}) {
    auto r = Page();
    auto& m = AddView<MemoView>(*r, 0, 100, 100, 300, 60);
    m.h_align = align;
    m.char_spacing = 2;
    m.text = u"Spaced out";
    const Layout layout = LayOut(m);
    const int size = m.font.Size();
    // gap_x + gap_x / 2 is the same 1.5 × gap_x left offset as above.
    const Real left = Real(100) + m.gap_x + 0.01L * size + Real(m.gap_x) / 2;
    const Real avail = Real(300) - m.frame.shadow_width - 2 * m.gap_x;
    const Real y = kPage.PdfY(Real(100) + m.gap_y - 0.1L * size + layout.lh);
    // Right-aligned lines start 1.5 points further right, the 2-pixel character spacing × 0.75;
    // centred lines do not.
    const Real x = align == report::HAlign::kRight ? kPage.PdfX(left + avail - layout.widths[0]) + 1.5L
                                                   : kPage.PdfX(left + (avail - layout.widths[0]) / 2);
    const std::string content = FirstContent(ExportToString(*r));
    // Tc is written before BT as the spacing in points.
    EXPECT_THAT(content, HasSubstr("0 0 0 rg\r\n1.50 Tc\r\nBT\r\n" + Td(x, y)));
  }
}

TEST(TextExportTest, DropShadowShrinksFillAndFrame) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 200, 80);
  m.color = report::kClYellow;
  m.frame.typ = report::kFtRight | report::kFtBottom;
  m.frame.drop_shadow = true;
  // The 4-pixel shadow is 3 points, taken off both the fill's width and its height.
  m.frame.shadow_width = 4;
  m.frame.shadow_color = report::kClGray;
  m.text = u"";
  const std::string content = FirstContent(ExportToString(*r));
  const std::string expected =
      "q\r\n" + Clip(m) +
      // right strip at x = 100 + 196, bottom strip from x = 104, both from y = 180
      "0.50 0.50 0.50 rg\r\n0.50 0.50 0.50 RG\r\n222.00 657.00 3.00 57.00 re\r\nB\r\n"
      "78.00 657.00 147.00 3.00 re\r\nB\r\n"
      // fill 147 x 57 points instead of 150 x 60
      "1.00 1.00 0.00 rg\r\n75.00 660.00 147.00 57.00 re\r\nf\r\n"
      "0 0 0 RG\r\n"
      "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n222.00 717.00 m\r\n222.00 660.00 l\r\nS\r\n"
      "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n75.00 660.00 m\r\n222.00 660.00 l\r\nS\r\n"
      "Q\r\n";
  EXPECT_EQ(content, expected);
}

TEST(TextExportTest, Rotation90TurnsAroundTheCentre) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 200, 80);
  m.rotation = 90;
  m.text = u"Up";
  const Layout layout = LayOut(m);
  const std::string content = FirstContent(ExportToString(*r));
  // Centre (200, 140); near-vertical: the line starts half the text box height before it.
  const std::string cm = "0.00 1.00 -1.00 0.00 " + PdfNumber(kPage.PdfX(200)) + " " + PdfNumber(kPage.PdfY(140)) + " cm\r\n";
  // Rotation by 90° about the memo centre, (100 + 200 / 2, 100 + 80 / 2) = (200, 140).
  EXPECT_THAT(content, HasSubstr(cm));
  const Real d = 80 - 4, c = 200 - 4;
  const Real v = layout.lh - c / 2;
  // x is −0.75 × 76 / 2 = −28.5 points, which the check below pins; y adds 0.4 × size and moves by
  // the line height less half of c.
  const std::string td = Td(-0.75L * d / 2, 0.4L * m.font.Size() - 0.75L * v);
  EXPECT_EQ(td.substr(0, 7), "-28.50 ");
  // The text object follows the cm directly, with the default font at 10 points.
  EXPECT_THAT(content, HasSubstr(cm + "/F0 10 Tf\r\n0 0 0 rg\r\nBT\r\n" + td));
}

TEST(TextExportTest, SimulatedBoldItalicStrokesAndSlants) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 300, 60);
  m.font.name = u"MS UI Gothic";
  m.font.style = report::kFsBold | report::kFsItalic;
  m.font.height = -16;  // 12 points
  m.text = u"Gothic";
  const Layout layout = LayOut(m);
  const Real x = kPage.PdfX(Real(100) + 3 + 0.12L);
  // Written out for a 12-point font: 0.12 is 0.01 × 12 and 1.2 is 0.1 × 12.
  const Real y = kPage.PdfY(Real(100) + 1 - 1.2L + layout.lh);
  const std::string xy = PdfNumber(x) + " " + PdfNumber(y);
  // Bold and italic are simulated: a Tm at the same origin shears the text by 0.3333 for italic,
  // and render mode 2 fills and strokes the glyphs with a 0.34-point line for bold.
  const std::string expected = "/F0 12 Tf\r\n0 0 0 rg\r\nBT\r\n" + xy + " Td\r\n1 0 0.3333 1 " + xy +
                               " Tm\r\n2 Tr 0.34 w 0 0 0 RG\r\n" + Glyphs(m.font, u"Gothic") + "ET\r\n0 Tr\r\nQ\r\n";
  const std::string content = FirstContent(ExportToString(*r));
  EXPECT_THAT(content, HasSubstr(expected));
}

TEST(TextExportTest, EmptyMemoWritesNoTextAndNoFont) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 200, 80);
  m.frame.typ = report::kFtTop;
  m.text = u"";
  const std::string pdf = ExportToString(*r);
  // There is no text object, only the clip and the top frame line from 75 to 225 points at y 717,
  // where PdfY(100) = 717.0005.
  EXPECT_EQ(FirstContent(pdf), "q\r\n" + Clip(m) + "0 0 0 RG\r\n0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n75.00 717.00 m\r\n225.00 717.00 l\r\nS\r\nQ\r\n");
  // An empty font dictionary is written, and no font object.
  EXPECT_THAT(pdf, HasSubstr("/Font << >>"));
  EXPECT_THAT(pdf, Not(HasSubstr("/Type /Font")));
}

TEST(TextExportTest, EmptyLineKeepsItsSlot) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 300, 100);
  m.text = u"One\r\n\r\n  \r\nFour";
  const Layout layout = LayOut(m);
  ASSERT_EQ(layout.lines.size(), 4u);
  const std::string content = FirstContent(ExportToString(*r));
  // The empty second line writes nothing, but the blank-only third line still does, so three of
  // the four lines get text objects.
  EXPECT_EQ(Count(content, "BT\r\n"), 3u);  // the blank-only line is written
  const Real x = kPage.PdfX(Real(100) + 3 + 0.1L);
  const Real top = Real(100) + 1 - 1;
  // Line i has its baseline i + 1 line heights below top, so the skipped line still takes its slot
  // and "Four" sits at 4 × lh.
  for (int i : {0, 2, 3}) EXPECT_THAT(content, HasSubstr(Td(x, kPage.PdfY(top + (i + 1) * layout.lh)))) << i;
}

TEST(TextExportTest, VerticalAlignmentsPlaceLinesInTheirSlots) {
  for (auto valign : {report::VAlign::kTop, report::VAlign::kBottom, report::VAlign::kCenter}) {
    auto r = Page();
    auto& m = AddView<MemoView>(*r, 0, 100, 100, 300, 120);
    m.v_align = valign;
    // paragraph_gap indents the first line by 10 pixels; the second line starts at the plain left.
    m.paragraph_gap = 10;
    m.text = u"First\r\nSecond";
    const Layout layout = LayOut(m);
    // avail_h is the height less 4 and 2 pixels; top is as in the previous test.
    const Real top = Real(100) + 1 - 1, avail_h = Real(120) - 4 - 2;
    const std::string content = FirstContent(ExportToString(*r));
    for (int i = 0; i < 2; ++i) {
      Real y = top + (i + 1) * layout.lh;
      // Bottom: the last baseline sits at top + avail_h and the first one line height above it.
      if (valign == report::VAlign::kBottom) y = top + avail_h - (1 - i) * layout.lh;
      // Centre: the two-line block is centred in avail_h.
      if (valign == report::VAlign::kCenter) y = top + (avail_h - 2 * layout.lh) / 2 + (i + 1) * layout.lh;
      const Real x = kPage.PdfX(Real(100) + 3 + 0.1L + (i == 0 ? 10 : 0));
      EXPECT_THAT(content, HasSubstr(Td(x, kPage.PdfY(y)))) << int(valign) << " line " << i << content;
    }
  }
}

TEST(TextExportTest, UnderlineStrikeOutAndRuledLines) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 300, 50);
  m.font.style = report::kFsUnderline | report::kFsStrikeOut;
  m.font.height = -16;  // 12 points
  m.underlines = true;
  m.frame.color = report::kClRed;
  m.text = u"Ruled";
  const Layout layout = LayOut(m);
  const std::string content = FirstContent(ExportToString(*r));
  const Real x = kPage.PdfX(Real(100) + 3 + 0.12L);
  const Real y = kPage.PdfY(Real(100) + 1 - 1.2L + layout.lh);
  // Both decorations run the measured line width from the text start.
  const std::string end_x = PdfNumber(x + 0.75L * layout.widths[0]);
  // For 12 points the decorations use 0.96-point lines, the underline 1.44 below the baseline and
  // the strike-out 3.36 above it; both follow ET, underline first.
  const std::string under = "0 0 0 RG\r\n0.96 w\r\n" + PdfNumber(x) + " " + PdfNumber(y - 1.44L) + " m\r\n" + end_x + " " +
                            PdfNumber(y - 1.44L) + " l\r\nS\r\n";
  const std::string strike = "0 0 0 RG\r\n0.96 w\r\n" + PdfNumber(x) + " " + PdfNumber(y + 3.36L) + " m\r\n" + end_x +
                             " " + PdfNumber(y + 3.36L) + " l\r\nS\r\n";
  EXPECT_THAT(content, HasSubstr("ET\r\n" + under + strike + "Q\r\n"));
  // floor(50 / LH) ruled lines in the frame colour, before the text.
  const int rules = static_cast<int>(50 / layout.lh);
  ASSERT_GE(rules, 1);
  EXPECT_EQ(Count(content, "1.00 0.00 0.00 RG\r\n0.75 w\r\n"), size_t(rules));
  // The first rule lies one line height below top + 2 and spans the full width, from 75 to 300
  // points.
  const std::string first_rule = PdfNumber(kPage.PdfY(Real(100) + 1 + 1 + layout.lh));
  EXPECT_THAT(content, HasSubstr("75.00 " + first_rule + " m\r\n300.00 " + first_rule + " l\r\nS\r\n"));
  // Ruled lines come before the first text object.
  EXPECT_LT(content.find("0.75 w\r\n"), content.find("BT\r\n"));
}

TEST(TextExportTest, HighlightReplacesFontAndColour) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 300, 50);
  m.highlight.active = true;
  m.highlight.has_font = true;
  m.highlight.font.name = u"Arial";
  m.highlight.font.style = report::kFsBold;
  m.highlight.font.color = report::kClRed;
  m.highlight.color = report::kClYellow;
  m.text = u"Hot";
  const std::string pdf = ExportToString(*r);
  const std::string content = FirstContent(pdf);
  // The highlight's background fills yellow from the memo's left, at 75 points.
  EXPECT_THAT(content, HasSubstr("1.00 1.00 0.00 rg\r\n75.00"));
  // The text takes the highlight font's red.
  EXPECT_THAT(content, HasSubstr("1.00 0.00 0.00 rg\r\nBT"));
  // The base font name carries the highlight font's bold style.
  EXPECT_THAT(pdf, HasSubstr("/BaseFont /Arial,Bold"));
}

// With HTML off for the export, tags are drawn as they stand, so the lines must be
// broken with their width: no word may reach beyond the memo's right edge.
TEST(TextExportTest, TagsDrawnLiterallyAreMeasuredWhenLinesAreBroken) {
  // Fails rather than skipping when pdftotext is missing.
  if (!test::HaveProgram("pdftotext")) GTEST_FAIL() << "pdftotext (poppler-utils) is not installed";
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 20, 20, 300, 600);
  m.font.name = u"Arial";
  m.font.height = 16;
  m.allow_html_tags = true;
  m.word_wrap = true;
  // 30 tagged words; with HTML off, the tags count as text when lines are broken.
  for (int i = 0; i < 30; ++i) m.text += u"<b>word</b> ";
  PdfExport e;
  e.settings().html_tags = false;
  const std::string pdf = ExportToString(*r, e);
  test::TempDir dir;
  test::WriteFile(dir / "tags.pdf", pdf);
  const auto boxes = test::RunCommand({"pdftotext", "-bbox", (dir / "tags.pdf").string(), "-"});
  ASSERT_EQ(boxes.exit_code, 0) << boxes.out;
  // Captures each word box's right edge and its text from pdftotext's bbox output.
  const std::regex word("xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  // The memo's right edge in points is (20 + 300) × 0.75 = 240; the 0.5 allows for rounding.
  const double right = (20 + 300) * 0.75;
  int words = 0;
  for (auto it = std::sregex_iterator(boxes.out.begin(), boxes.out.end(), word); it != std::sregex_iterator(); ++it) {
    ++words;
    EXPECT_LE(std::stod((*it)[1]), right + 0.5) << (*it)[2] << " reaches beyond the memo";
  }
  EXPECT_EQ(words, 30) << "every word is drawn, tags and all";
}

}  // namespace
}  // namespace kx::pdf

namespace kx::pdf {
namespace {

// Hex of the glyph ids a face gives for a string of characters it maps one to one.
std::string HexOfGlyphs(const platform::FontFace& face, std::u32string_view chars) {
  std::u16string ids;
  // Glyph ids narrowed to 16 bits, as the content writes them.
  for (char32_t c : chars) ids.push_back(static_cast<char16_t>(face.NominalGlyph(c)));
  return HexUtf16(ids);
}

TEST(TextExportFallbackTest, WordTheFontLacksIsSetInAFallbackFontAndTheMemoFontComesBack) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 400, 60);
  m.font.name = u"Arial";
  // The two Han characters in the middle need a fallback face, found below from the memo face's
  // request.
  m.text = u"Ann \u738B\u5C0F Lee";
  const std::string pdf = ExportToString(*r);
  const std::string content = FirstContent(pdf);
  const auto arial = platform::FontFace::Open({u"Arial"});
  const auto han = platform::FontFace::OpenFallback(arial->request(), U"\u738B\u5C0F");
  ASSERT_NE(han, nullptr);
  const std::string size = std::to_string(m.font.Size());
  // Memo-font glyphs, a switch to /F1 at the same size, the fallback glyphs, a switch back to /F0,
  // then the memo-font glyphs again, all before a single ET.
  const std::string expected = "<" + HexOfGlyphs(*arial, U"Ann ") + "> Tj\r\n/F1 " + size + " Tf\r\n<" +
                               HexOfGlyphs(*han, U"\u738B\u5C0F") + "> Tj\r\n/F0 " + size + " Tf\r\n<" +
                               HexOfGlyphs(*arial, U" Lee") + "> Tj\r\nET\r\n";
  EXPECT_THAT(content, HasSubstr(expected));
  // Both fonts are offered to the page, the fallback after the memo's own.
  EXPECT_THAT(pdf, HasSubstr("/Font << /F0 "));
  EXPECT_THAT(pdf, HasSubstr(" /F1 "));
}

TEST(TextExportFallbackTest, CharacterNoFontHasWarnsOncePerCharacter) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 400, 60);
  // U+10FFFD appears three times across two memos and U+10FFFC once; two warnings in all means one
  // per distinct character, across memos too.
  m.text = u"a\U0010FFFD b\U0010FFFD\U0010FFFC";
  auto& again = AddView<MemoView>(*r, 0, 100, 200, 400, 60);
  again.text = u"\U0010FFFD";
  PdfExport e;
  // Uncompressed streams keep "/F1 " searchable if any fallback font were used.
  e.settings().compressed = false;
  std::vector<std::string> warnings;
  test::Quiet(e);
  e.warn = [&](const std::string& caption, const std::string& text) { warnings.push_back(caption + ": " + text); };
  const std::string pdf = ExportToString(*r, e);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_THAT(warnings[0], HasSubstr("U+10FFFD"));
  EXPECT_THAT(warnings[1], HasSubstr("U+10FFFC"));
  // No fallback font was made for them.
  EXPECT_THAT(pdf, Not(HasSubstr("/F1 ")));
}

}  // namespace
}  // namespace kx::pdf

namespace kx::pdf {
namespace {

// HarfBuzz's own shaping of `text` with the face's file, its default features on:
// glyphs with advances and offsets at em 1000, rounded as the shaper rounds them.
struct Reference {
  std::vector<unsigned> glyphs;
  std::vector<long> advance, x_offset, y_offset, width;
};

// Scales font units to thousandths of an em, rounding half away from zero; e.g. −150 at 2048 units
// gives (−150000 − 1024) / 2048 = −73.
long Em1000(long v, long upem) { return (v * 1000 + (v >= 0 ? upem / 2 : -upem / 2)) / upem; }

// Shapes with HarfBuzz straight from the face's file and index, with default features and with
// direction, script and language guessed from the text, so the expected values do not pass through
// the exporter.
Reference ShapeWithHarfBuzz(const platform::FontFace& face, const char* text) {
  hb_blob_t* blob = hb_blob_create_from_file(face.file_path().c_str());
  hb_face_t* hb_face = hb_face_create(blob, static_cast<unsigned>(face.face_index()));
  hb_font_t* font = hb_font_create(hb_face);
  const long upem = static_cast<long>(hb_face_get_upem(hb_face));
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text, -1, 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  Reference r;
  for (unsigned i = 0; i < n; ++i) {
    r.glyphs.push_back(info[i].codepoint);
    r.advance.push_back(Em1000(pos[i].x_advance, upem));
    r.x_offset.push_back(Em1000(pos[i].x_offset, upem));
    r.y_offset.push_back(Em1000(pos[i].y_offset, upem));
    // The glyph's own advance without kerning; its difference from advance is what the TJ numbers
    // must make up.
    r.width.push_back(Em1000(hb_font_get_glyph_h_advance(font, info[i].codepoint), upem));
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(hb_face);
  // Objects are destroyed in reverse order of creation.
  hb_blob_destroy(blob);
  return r;
}

// A glyph id as one UTF-16 unit in hex.
std::string Hex(unsigned glyph) { return HexUtf16(std::u16string(1, static_cast<char16_t>(glyph))); }

TEST(TextExportPositionTest, KernedPairsMoveTheGlyphsWithAdjustments) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 400, 60);
  m.font.name = u"Arial";
  m.font.style = report::kFsBold;
  m.text = u"AVA";
  const std::string content = FirstContent(ExportToString(*r));
  const auto face = platform::FontFace::Open({u"Arial", true, false});
  const Reference ref = ShapeWithHarfBuzz(*face, "AVA");
  ASSERT_EQ(ref.glyphs.size(), 3u);
  // A face without this kerning pair would make the test show nothing, so that case fails here.
  ASSERT_NE(ref.advance[0], ref.width[0]) << "the face has no kerning pair for AV";
  // Each glyph moves the text position by its width; the string takes back what
  // the kerned advance does not move.
  std::string expected = "[<" + Hex(ref.glyphs[0]);
  for (std::size_t i = 1; i < 3; ++i) {
    // TJ numbers are in thousandths of an em and move the next glyph left, so the string holds
    // width − advance; e.g. width 722 and kerned advance 648 give ">74<". Zero adjustments are not
    // written.
    const long adjustment = ref.width[i - 1] - ref.advance[i - 1];
    if (adjustment != 0) expected += ">" + std::to_string(adjustment) + "<";
    expected += Hex(ref.glyphs[i]);
  }
  EXPECT_THAT(content, HasSubstr(expected + ">] TJ\r\n")) << content;
}

TEST(TextExportPositionTest, MarkOffTheBaselineTakesATextRiseThatEndsWithTheLine) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 400, 60);
  m.font.name = u"Arial";
  m.text = u"\u0E1B\u0E34\u0E48";  // Thai: consonant, upper vowel, tone mark over it
  const std::string content = FirstContent(ExportToString(*r));
  const auto arial = platform::FontFace::Open({u"Arial"});
  const auto thai = platform::FontFace::OpenFallback(arial->request(), U"\u0E1B\u0E34\u0E48");
  ASSERT_NE(thai, nullptr);
  const Reference ref = ShapeWithHarfBuzz(*thai, "\u0E1B\u0E34\u0E48");
  ASSERT_EQ(ref.glyphs.size(), 3u);
  ASSERT_NE(ref.y_offset[2], 0) << "the face does not move the tone mark";
  // The rise in points is y offset × size / 1000, e.g. 150 at 10 points gives 1.50 Ts.
  const std::string rise = PdfNumber(Real(ref.y_offset[2]) * m.font.Size() / 1000) + " Ts\r\n";
  const auto at = content.find(rise);
  ASSERT_NE(at, std::string::npos) << content;
  // The tone mark comes right after the rise, moved back by its horizontal offset
  // from where the vowel left the text position.
  EXPECT_EQ(content.compare(at + rise.size(), 1, "["), 0) << content;
  EXPECT_THAT(content.substr(at), HasSubstr("<" + Hex(ref.glyphs[2]) + ">] TJ\r\n")) << content;
  // The text position stands at the baseline again before the text object ends.
  const auto end = content.find("ET\r\n", at);
  ASSERT_NE(end, std::string::npos);
  // A 0 Ts inside the same text object puts the rise back before ET.
  EXPECT_THAT(content.substr(at + rise.size(), end - at - rise.size()), HasSubstr("\r\n0 Ts\r\n")) << content;
}

TEST(TextExportPositionTest, TextAtItsAdvancesKeepsThePlainString) {
  auto r = Page();
  auto& m = AddView<MemoView>(*r, 0, 100, 100, 400, 60);
  m.font.name = u"Arial";
  m.text = u"JOHN SMITH";
  const std::string content = FirstContent(ExportToString(*r));
  // Text that needs no adjustment keeps the plain Tj string from Glyphs, with neither TJ nor Ts.
  EXPECT_THAT(content, HasSubstr(Glyphs(m.font, u"JOHN SMITH")));
  EXPECT_THAT(content, Not(HasSubstr("TJ")));
  EXPECT_THAT(content, Not(HasSubstr("Ts")));
}

}  // namespace
}  // namespace kx::pdf
