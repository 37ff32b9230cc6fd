// Link annotations and the document outline.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/pdf/pdf_test_util.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::AddView;
using test::MakeReport;

// Builds an uncompressed export so dictionaries appear as plain text the tests can search; an
// empty `pages` exports every page, and `outline` turns the outline on or off.
std::string Export(report::Report& r, const std::string& pages = "", bool outline = false) {
  PdfExport e;
  e.settings().compressed = false;
  e.settings().outline = outline;
  e.filter().page_numbers = pages;
  return test::ExportToString(r, e);
}

// The text of object n, from its header to its "endobj".
std::string Object(const std::string& pdf, int n) {
  // The header is matched with its leading CRLF so that object 1 cannot match inside "11 0 obj";
  // the result then starts two bytes later, at the number.
  const std::string header = "\r\n" + std::to_string(n) + " 0 obj\r\n";
  const auto at = pdf.find(header);
  // An absent object gives an empty string, so the comparison that follows fails instead of
  // reading past the end.
  if (at == std::string::npos) return {};
  const auto end = pdf.find("endobj", at);
  // The text stops just before "endobj", so expected objects end with the closing ">>\r\n".
  return pdf.substr(at + 2, end - at - 2);
}

// Page is a zero-based report page index, and top is in report units measured down from the page's
// top edge; children nest under this item.
report::OutlineItem Item(const char16_t* text, int page, int top, std::vector<report::OutlineItem> children = {}) {
  return {text, page, top, std::move(children)};
}

TEST(OutlineTest, ThreeItemsWithTwoChildrenInPreOrder) {
  auto r = MakeReport(2);
  r->outline.items = {Item(u"One", 0, 0), Item(u"Two", 0, 100, {Item(u"Two.a", 1, 0), Item(u"Two.b", 1, 40)}),
                      Item(u"Three", 1, 200)};
  const std::string pdf = Export(*r, "", true);
  // Objects: 1 tree, 2-3 page one, 4-5 page two, 6 info, 7 root, 8 One, 9 Two, 10 Two.a, 11 Two.b, 12 Three, 13 catalog.
  EXPECT_EQ(Object(pdf, 7), "7 0 obj\r\n<<\r\n/Type /Outlines\r\n/Count 3\r\n/First 8 0 R\r\n/Last 12 0 R\r\n>>\r\n");
  const std::string two = Object(pdf, 9);
  // The title is written as hex UTF-16 text behind FEFF; here it spells "Two", with siblings One
  // (8) and Three (12) and children 10 and 11.
  EXPECT_THAT(two, HasSubstr("/Title <FEFF00540077006F>\r\n/Parent 7 0 R\r\n/Prev 8 0 R\r\n/Next 12 0 R\r\n"
                             "/First 10 0 R\r\n/Last 11 0 R\r\n/Count 2\r\n"));
  // Page height 612.0004 points: 612 - 100 * 0.75 = 537.
  EXPECT_THAT(two, HasSubstr("/Dest [3 0 R /XYZ 0 537 0]"));
  // Two.b sits on page index 1 (page object 5) at top 40: 612 - 40 * 0.75 = 582.
  EXPECT_THAT(Object(pdf, 11), HasSubstr("/Parent 9 0 R\r\n/Prev 10 0 R\r\n/Dest [5 0 R /XYZ 0 582 0]"));
  // With the outline on, the catalog opens the reader on the outline and points /Outlines at the
  // root, object 7.
  EXPECT_THAT(pdf, HasSubstr("/PageMode /UseOutlines\r\n/Outlines 7 0 R\r\n"));
}

TEST(OutlineTest, PageListDropsItemsOfOtherPagesWithTheirChildren) {
  auto r = MakeReport(2);
  r->outline.items = {Item(u"On one", 0, 0, {Item(u"Child on two", 1, 0)}), Item(u"On two", 1, 0)};
  // Only report page 2 is exported, so "On one" goes with its child even though the child itself
  // is on page two.
  const std::string pdf = Export(*r, "2", true);
  EXPECT_THAT(pdf, Not(HasSubstr("<FEFF004F006E0020006F006E0065>")));  // "On one"
  EXPECT_THAT(pdf, Not(HasSubstr("FEFF004300680069006C0064")));        // "Child..."
  // One outline item is left, "On two".
  EXPECT_THAT(pdf, HasSubstr("/Count 1\r\n"));
  // The item points at the only exported page, which shows report page 2.
  EXPECT_THAT(pdf, HasSubstr("/Dest [3 0 R /XYZ 0 612 0]"));
}

TEST(OutlineTest, OutlineOffWritesNothing) {
  auto r = MakeReport(1);
  r->outline.items = {Item(u"One", 0, 0)};
  const std::string pdf = Export(*r, "", false);
  EXPECT_THAT(pdf, Not(HasSubstr("/Outlines")));
  // Without an outline, the catalog asks for no side panel.
  EXPECT_THAT(pdf, HasSubstr("/PageMode /UseNone"));
}

TEST(LinkTest, PageNumberLinkJumpsToThatPage) {
  auto r = MakeReport(2);
  // The view is on the second page (index 1), but "@1" names a page counted from one, so the link
  // jumps to page one, object 3.
  AddView<report::LineView>(*r, 1, 10, 20, 100, 0).url = u"@1";
  const std::string pdf = Export(*r);
  // Objects: 1 tree, 2-3 page one, 4 annotation (reserved on page two), 5-6 page two.
  EXPECT_THAT(Object(pdf, 6), HasSubstr("/Annots [\r\n4 0 R\r\n]\r\n/Resources"));
  const std::string annot = Object(pdf, 4);
  EXPECT_THAT(annot, HasSubstr("/Type /Annot\r\n/Subtype /Link\r\n/Rect ["));
  // PdfY(0) on a 612.0004-point page with 10 mm margins: 611.5004, rounded 612.
  EXPECT_THAT(annot, HasSubstr("/Border [16 16 0]\r\n/Dest [3 0 R /XYZ null 612 null]\r\n"));
}

TEST(LinkTest, WebAddressesKeepTheirOrderAndEscapes) {
  // A 215.9 by 279.4 mm page is 612 by 792 points; each report unit is 0.75 points.
  auto r = MakeReport(1, 215.9, 279.4, 0);
  AddView<report::LineView>(*r, 0, 0, 0, 100, 20).url = u"file:\\\\server\\share";
  AddView<report::LineView>(*r, 0, 0, 30, 100, 20).url = u"https://example.com/caf\u00E9";
  const std::string pdf = Export(*r);
  // Annotations are listed in the order their views were added.
  EXPECT_THAT(pdf, HasSubstr("/Annots [\r\n2 0 R\r\n3 0 R\r\n]"));
  const std::string first = Object(pdf, 2);
  // The rectangle for a 100 by 20 view at the top: x from 0 to 100 * 0.75 = 75, y from 792 - 20 *
  // 0.75 = 777 to 792; each backslash of the address is doubled inside the literal string.
  EXPECT_THAT(first, HasSubstr("/Rect [0.00 777.00 75.00 792.00]\r\n/BS << /W 0 >>\r\n/A <<\r\n"
                               "/URI (file:\\\\\\\\server\\\\share)\r\n/Type /Action\r\n/S /URI\r\n>>\r\n"));
  // The é is written as its UTF-8 bytes, percent-encoded.
  EXPECT_THAT(Object(pdf, 3), HasSubstr("/URI (https://example.com/caf%C3%A9)\r\n"));
}

// What a reader makes of the links: the URI a browser would be given.
TEST(LinkTest, ReadersSeeNonAsciiAndUnbalancedUrlsAsTheirUris) {
  // A missing pdfinfo fails the test instead of skipping it.
  if (!test::HaveProgram("pdfinfo")) GTEST_FAIL() << "pdfinfo (poppler-utils) is not installed";
  test::TempDir dir;
  auto r = MakeReport(1, 215.9, 279.4, 0);
  const std::u16string urls[] = {u"https://example.com/caf\u00E9", u"https://example.com/a)b(c", u"http://x/(1)",
                                 u"https://\u4F8B\u3048.jp/\u00E4?q=(1"};
  for (int i = 0; i < 4; ++i) AddView<report::LineView>(*r, 0, 0, 30 * i, 100, 20).url = urls[i];
  r->PrepareReport();
  // The same report is exported twice, the second time with an owner password, and both files must
  // list the same URIs.
  for (const bool protect : {false, true}) {
    PdfExport e;
    test::Quiet(e);
    if (protect) e.settings().owner_password = "owner";
    e.filter().file_name = (dir / "links.pdf").string();
    ASSERT_TRUE(report::ExportReport(*r, e));
    const auto listed = test::RunCommand({"pdfinfo", "-url", (dir / "links.pdf").string()});
    ASSERT_EQ(listed.exit_code, 0) << listed.out;
    for (const char* uri : {"https://example.com/caf%C3%A9", "https://example.com/a)b(c", "http://x/(1)",
                            "https://%E4%BE%8B%E3%81%88.jp/%C3%A4?q=(1"}) {
      EXPECT_THAT(listed.out, HasSubstr(std::string(" ") + uri + "\n"))
          << uri << (protect ? " (protected)" : "") << "\n"
          << listed.out;
    }
  }
}

TEST(LinkTest, AnchorLinksUseTheAnchorsPlace) {
  auto r = MakeReport(2, 215.9, 279.4, 0);
  r->anchors.Add(u"chapter", {1, 400});
  AddView<report::LineView>(*r, 0, 0, 0, 100, 0).url = u"#chapter";
  AddView<report::LineView>(*r, 0, 0, 0, 100, 0).url = u"#nowhere";
  const std::string pdf = Export(*r);
  // The anchor is on page two (object 6) at top 400: 792.0005 - 400 * 0.75 = 492.
  EXPECT_THAT(pdf, HasSubstr("/Dest [6 0 R /XYZ null 492 null]"));  // 792.0005 - 300
  EXPECT_EQ(std::count(pdf.begin(), pdf.end(), '@') + 0, 0);
  EXPECT_EQ(pdf.find("/Annots [\r\n2 0 R\r\n]"), pdf.find("/Annots ["));
}

TEST(LinkTest, JumpsToPagesOutsideTheDocumentAreDroppedAndTheRestExported) {
  KX_REQUIRE_PROGRAM("qpdf");
  test::TempDir dir;
  auto r = MakeReport(3);
  AddView<report::LineView>(*r, 0, 0, 0, 100, 0).url = u"@0";
  AddView<report::LineView>(*r, 0, 0, 0, 100, 0).url = u"@99";
  AddView<report::LineView>(*r, 0, 0, 0, 100, 0).url = u"@2";  // page 2 is not in the list below
  AddView<report::LineView>(*r, 0, 0, 0, 100, 0).url = u"@3";
  // Far outside the page count: no arithmetic may overflow on the way to dropping them.
  for (const char16_t* far : {u"@-2147483648", u"@2147483647", u"@-1", u"@+0"}) {
    AddView<report::LineView>(*r, 0, 0, 0, 100, 0).url = far;
  }
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  // Pages 1 and 3 are exported; of all the targets above only "@3" names one of them, so exactly
  // one link remains.
  e.filter().page_numbers = "1,3";
  e.filter().file_name = (dir / "links.pdf").string();
  bool error_shown = false;
  report::ExportEnvironment env;
  env.show_error = [&](const std::string&, const std::string&) { error_shown = true; };
  ASSERT_TRUE(report::ExportReport(*r, e, env));
  // Dropping the links that point outside the document is not reported as an error.
  EXPECT_FALSE(error_shown);
  const std::string pdf = test::ReadFile(dir / "links.pdf");
  EXPECT_EQ(std::count(pdf.begin(), pdf.end(), '/') > 0, true);
  size_t links = 0;
  // Each match is counted, and the search resumes one byte past it.
  for (size_t at = 0; (at = pdf.find("/Subtype /Link", at)) != std::string::npos; ++at) ++links;
  EXPECT_EQ(links, 1u);
  // qpdf must accept the file's structure with the dropped links missing.
  const auto check = test::RunCommand({"qpdf", "--check", (dir / "links.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
}

TEST(LinkTest, PageNumberThatIsNotANumberIsAConversionError) {
  auto r = MakeReport(1);
  AddView<report::LineView>(*r, 0, 0, 0, 100, 0).url = u"@first";
  PdfExport e;
  std::string shown;
  report::ExportEnvironment env;
  env.show_error = [&](const std::string&, const std::string& text) { shown = text; };
  // The export's result is ignored; only the error text shown matters.
  test::ExportToString(*r, e, env);
  EXPECT_EQ(shown, "The following error(s) have occured:\n'first' is not a valid integer value");
}

TEST(LinkTest, QpdfSeesTheOutlineAndTheLinks) {
  KX_REQUIRE_PROGRAM("qpdf");
  test::TempDir dir;
  auto r = MakeReport(2);
  r->outline.items = {Item(u"Intro", 0, 0), Item(u"Details", 1, 50, {Item(u"More", 1, 300)})};
  AddView<report::LineView>(*r, 0, 0, 0, 100, 10).url = u"https://example.com/";
  AddView<report::LineView>(*r, 0, 0, 20, 100, 10).url = u"@2";
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.settings().outline = true;
  e.filter().file_name = (dir / "nav.pdf").string();
  ASSERT_TRUE(report::ExportReport(*r, e));
  // qpdf decodes the outline titles, so the plain UTF-8 titles must appear in its JSON.
  const auto json = test::RunCommand({"qpdf", "--json", "--json-key=outlines", (dir / "nav.pdf").string()});
  ASSERT_EQ(json.exit_code, 0) << json.out;
  EXPECT_THAT(json.out, HasSubstr("\"title\": \"Intro\""));
  EXPECT_THAT(json.out, HasSubstr("\"title\": \"Details\""));
  EXPECT_THAT(json.out, HasSubstr("\"title\": \"More\""));
  // Objects: 1 tree, 2 and 3 the links reserved on page one, 4 its content, 5 the page.
  const auto page = test::RunCommand({"qpdf", "--show-object=5", (dir / "nav.pdf").string()});
  EXPECT_THAT(page.out, HasSubstr("/Annots [ 2 0 R 3 0 R ]"));
  const auto web = test::RunCommand({"qpdf", "--show-object=2", (dir / "nav.pdf").string()});
  EXPECT_THAT(web.out, HasSubstr("/URI (https://example.com/)"));
  const auto jump = test::RunCommand({"qpdf", "--show-object=3", (dir / "nav.pdf").string()});
  // "@2" jumps to page two, whose page object is 7.
  EXPECT_THAT(jump.out, HasSubstr("/Dest [ 7 0 R /XYZ null"));
}

}  // namespace
}  // namespace kx::pdf
