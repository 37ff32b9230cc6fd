// The document's structure: header, objects, page tree, information, catalog,
// cross-reference table and trailer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "pdf/security/md5.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::ExportToString;
using test::MakeReport;

// Every cross-reference entry must point at its object's header line.
void ExpectXrefPointsAtObjects(const std::string& pdf) {
  // The search pattern includes the CR LF on both sides, so it only matches "xref" standing on its
  // own line. Adding 8 skips the whole pattern and leaves the subsection header "0 N" for the
  // stream to read.
  const auto xref = pdf.rfind("\r\nxref\r\n");
  ASSERT_NE(xref, std::string::npos);
  std::istringstream table(pdf.substr(xref + 8));
  int first = -1, count = 0;
  table >> first >> count;
  ASSERT_EQ(first, 0);
  std::string offset, generation, kind;
  table >> offset >> generation >> kind;
  // Entry 0 must be the head of the free list, with generation 65535 and kind "f".
  EXPECT_EQ(offset + " " + generation + " " + kind, "0000000000 65535 f");
  // Object numbers run from 1 to count-1. For "0 6" that is objects 1 to 5, and each entry's
  // offset must land exactly on "n 0 obj" followed by CR LF.
  for (int n = 1; n < count; ++n) {
    table >> offset >> generation >> kind;
    // Offsets are fixed ten-digit fields, so a shorter or longer token means the table's columns
    // are out of step.
    ASSERT_EQ(offset.size(), 10u);
    const auto at = std::stoull(offset);
    const std::string header = std::to_string(n) + " 0 obj\r\n";
    EXPECT_EQ(pdf.substr(at, header.size()), header) << "object " << n;
  }
  const auto startxref = pdf.rfind("startxref\r\n");
  // The xref variable points at the CR before "xref", so startxref must be xref + 2, the offset of
  // the "x" itself.
  EXPECT_EQ(std::stoull(pdf.substr(startxref + 11)), xref + 2);
}

TEST(DocumentWriterTest, OnePageDocumentWithStoredLikeSettings) {
  auto r = MakeReport(1);
  PdfExport e;
  e.settings().title = u"Kestrolux Certificate";
  e.settings().author = u"Kestrolux";
  e.settings().center_window = true;
  e.settings().print_scaling = true;
  const std::string pdf = ExportToString(*r, e);

  EXPECT_EQ(pdf.substr(0, 10), "%PDF-1.5\r\n");
  // The numbering follows from the assertions below. The page tree is object 1, the page's content
  // stream is 2 (/Contents 2 0 R), the page is 3 (/Kids), the information dictionary is 4 (/Info)
  // and the catalog is 5 (/Root). With object 0 that gives six xref entries.
  EXPECT_THAT(pdf, HasSubstr("1 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [3 0 R ]\r\n/Count 1\r\n>>\r\nendobj\r\n"));
  EXPECT_THAT(pdf, HasSubstr("/MediaBox [0 0 792.00 612.00 ]\r\n"));
  EXPECT_THAT(pdf,
              HasSubstr("/Resources <<\r\n/Font << >>\r\n/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents 2 0 R\r\n"));
  // Text strings are written as UTF-16BE hex with the FEFF byte-order mark. For example, "K"
  // becomes 004B.
  EXPECT_THAT(pdf,
              HasSubstr("/Title <FEFF004B0065007300740072006F006C0075007800200043006500720074006900660069006300610074"
                        "0065>\r\n/Author <FEFF004B0065007300740072006F006C00750078>\r\n"));
  // An empty keyword string still gets the byte-order mark, so it is written rather than left out.
  EXPECT_THAT(pdf, HasSubstr("/Keywords <FEFF>\r\n"));
  EXPECT_THAT(pdf, HasSubstr("/CreationDate (D:"));
  // With print_scaling true no /PrintScaling entry appears. Only the false case in the test below
  // writes /PrintScaling /None.
  EXPECT_THAT(pdf, HasSubstr("/Type /Catalog\r\n/Pages 1 0 R\r\n/PageMode /UseNone\r\n/ViewerPreferences <<\r\n"
                             "/DisplayDocTitle true\r\n/CenterWindow true\r\n>>\r\n>>\r\nendobj\r\n"));
  EXPECT_THAT(pdf, HasSubstr("xref\r\n0 6\r\n0000000000 65535 f\r\n"));
  EXPECT_THAT(pdf, HasSubstr("trailer\r\n<<\r\n/Size 6\r\n/Root 5 0 R\r\n/Info 4 0 R\r\n/ID [<"));
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
  // No security settings are made, so the trailer and catalog carry no encryption dictionary.
  EXPECT_THAT(pdf, Not(HasSubstr("/Encrypt")));
  ExpectXrefPointsAtObjects(pdf);
}

TEST(DocumentWriterTest, EveryLineEndsWithCarriageReturnLineFeed) {
  auto r = MakeReport(2);
  const std::string pdf = ExportToString(*r);
  for (size_t i = 0; i < pdf.size(); ++i) {
    if (pdf[i] == '\n') {
      // This guards the i - 1 index, so a file starting with a line feed fails cleanly instead of
      // reading before the string.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(pdf[i - 1], '\r') << "bare line feed at " << i;
    }
  }
}

TEST(DocumentWriterTest, ViewerPreferencesFollowTheSettings) {
  auto r = MakeReport(1);
  PdfExport e;
  auto& s = e.settings();
  // The chained assignment sets all five flags true, and each must show up in the fixed order of
  // the expected text.
  s.hide_toolbar = s.hide_menubar = s.hide_window_ui = s.fit_window = s.center_window = true;
  s.print_scaling = false;
  const std::string pdf = ExportToString(*r, e);
  EXPECT_THAT(pdf, HasSubstr("/ViewerPreferences <<\r\n/HideToolbar true\r\n/HideMenubar true\r\n/HideWindowUI true\r\n"
                             "/FitWindow true\r\n/CenterWindow true\r\n/PrintScaling /None\r\n>>"));
}

TEST(DocumentWriterTest, NoPagesGivesAnEmptyPageTree) {
  auto r = MakeReport(3);
  PdfExport e;
  // Page "7" does not exist in a three-page report, so nothing is selected. The page tree and
  // cross-reference table must still be written and consistent.
  e.filter().page_numbers = "7";
  const std::string pdf = ExportToString(*r, e);
  EXPECT_THAT(pdf, HasSubstr("/Kids []\r\n/Count 0\r\n"));
  ExpectXrefPointsAtObjects(pdf);
}

TEST(DocumentWriterTest, UncompressedContentStream) {
  auto r = MakeReport(1);
  // A non-white page colour produces a filled rectangle. 0x80 is 128/255, which rounds to 0.50.
  // The corners sit 28.35 inside the edges: 792 − 28.35 = 763.65 and 612 − 28.35 = 583.65.
  r->pages[0]->color = 0x808080;
  const std::string pdf = ExportToString(*r);
  const std::string fill =
      "0.00 w\r\n0.50 0.50 0.50 RG\r\n0.50 0.50 0.50 rg\r\n28.35 28.35 m\r\n763.65 28.35 l\r\n763.65 583.65 l\r\n"
      "28.35 583.65 l\r\nB\r\n";
  // /Length must equal the exact byte count between the CR LF after "stream" and "endstream".
  EXPECT_THAT(pdf, HasSubstr("2 0 obj\r\n<< /Length " + std::to_string(fill.size()) + " >>\r\nstream\r\n" + fill +
                             "endstream\r\nendobj\r\n"));
}

TEST(DocumentWriterTest, CompressedContentStreamCarriesBothLengths) {
  auto r = MakeReport(1);
  r->pages[0]->color = report::kClWhite;
  PdfExport e;
  const std::string pdf = ExportToString(*r, e);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex("<< /Filter /FlateDecode /Length (\\d+) /Length1 (\\d+) >>\r\n"
                                                   "stream\r\n")));
  // /Length counts only the packed bytes. Skipping that many bytes after the stream keyword must
  // land on the CR LF before "endstream".
  const size_t packed = std::stoul(m[1]);
  const size_t data_start = static_cast<size_t>(m.position(0) + m.length(0));
  EXPECT_EQ(pdf.substr(data_start + packed, 11), "\r\nendstream");
  // 0x78 is the first byte of a zlib stream that uses deflate with the usual window, so the data
  // is zlib-wrapped rather than raw deflate.
  EXPECT_EQ(pdf[data_start], '\x78');  // zlib header
}

TEST(DocumentWriterTest, TwoExportsHaveDifferentIdentifiers) {
  auto r = MakeReport(1);
  PdfExport e;
  const std::string first = ExportToString(*r, e);
  const std::string second = ExportToString(*r, e);
  std::smatch a, b;
  // The identifier is two 32-digit lowercase hex strings. In a newly made file both halves are
  // equal, and a second export with the same exporter gets a new first half.
  ASSERT_TRUE(std::regex_search(first, a, std::regex("/ID \\[<([0-9a-f]{32})><([0-9a-f]{32})>\\]")));
  ASSERT_TRUE(std::regex_search(second, b, std::regex("/ID \\[<([0-9a-f]{32})><([0-9a-f]{32})>\\]")));
  EXPECT_EQ(a[1], a[2]);
  EXPECT_NE(a[1], b[1]);
}

TEST(DocumentWriterTest, IdentifierIsTheMd5OfTheGuidText) {
  auto r = MakeReport(1);
  PdfExport e;
  // Replacing the identifier source with fixed text makes the /ID deterministic, so it can be
  // compared with Md5Hex of the same text.
  e.new_guid_text = [] { return std::string("{00000000-0000-0000-0000-000000000000}"); };
  const std::string pdf = ExportToString(*r, e);
  // MD5 of that 38-character text.
  EXPECT_THAT(pdf, HasSubstr("/ID [<" + security::Md5Hex("{00000000-0000-0000-0000-000000000000}") + "><"));
}

TEST(DocumentWriterTest, OutlineOnWithoutItemsUsesOutlinesModeWithoutRoot) {
  auto r = MakeReport(1);
  PdfExport e;
  e.settings().outline = true;
  const std::string pdf = ExportToString(*r, e);
  EXPECT_THAT(pdf, HasSubstr("/PageMode /UseOutlines\r\n/ViewerPreferences"));
  // The trailing space keeps "/UseOutlines" from matching. Without outline items, the catalog gets
  // the page mode but no /Outlines reference.
  EXPECT_THAT(pdf, Not(HasSubstr("/Outlines ")));
}

TEST(DocumentWriterTest, FileOutputPassesQpdfCheck) {
  KX_REQUIRE_PROGRAM("qpdf");
  test::TempDir dir;
  auto r = MakeReport(3);
  // A coloured second page gives qpdf a non-empty content stream to check alongside the empty
  // ones.
  r->pages[1]->color = 0x336699;
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.filter().file_name = (dir / "out.pdf").string();
  ASSERT_TRUE(report::ExportReport(*r, e));
  const auto check = test::RunCommand({"qpdf", "--check", (dir / "out.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  // The check fails if qpdf prints any warning, even when its exit code is 0.
  EXPECT_THAT(check.out, Not(HasSubstr("WARNING")));
}

TEST(DocumentWriterTest, BareFileNameIsPlacedInTheDefaultPath) {
  test::TempDir dir;
  auto r = MakeReport(1);
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.filter().file_name = "bare.pdf";
  e.filter().default_path = dir.path().string();
  ASSERT_TRUE(report::ExportReport(*r, e));
  EXPECT_TRUE(std::filesystem::exists(dir / "bare.pdf"));
  // The export rewrites the filter's file_name to the full path it actually used.
  EXPECT_EQ(e.filter().file_name, (dir / "bare.pdf").string());
}

}  // namespace
}  // namespace kx::pdf
