// QR codes through the built report-pdf program: a reader decodes them from the
// rendered page, they are no pictures, and a text that does not fit fails the run
// naming the view and leaving nothing behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;
using kx::test::Fixture;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

std::string Program() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }

// The expected decoded texts of the fixture's two QR codes: one has URL query characters and the
// other has non-ASCII text.
const std::string kLink = "https://example.org/verify?id=A-1042&course=Safety%20101";
const std::string kCyrillic =
    "\u0421\u0435\u0440\u0442\u0438\u0444\u0438\u043A\u0430\u0442 \u2116 42: \u0410\u043D\u043D\u0430 "
    "\u0418\u0432\u0430\u043D\u043E\u0432\u0430, \u043A\u0443\u0440\u0441 \u00AB\u041E\u0445\u0440\u0430\u043D\u0430 "
    "\u0442\u0440\u0443\u0434\u0430\u00BB";

// Splits the text on newlines. A final newline adds no empty element, so each decoded symbol or
// listed row counts once.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ReportPdfQrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Program())) << Program() << " is built with the tests";
    // Each external tool that the tests call is required before a test runs.
    for (const char* tool : {"qpdf", "pdftoppm", "pdfimages", "zbarimg"}) KX_REQUIRE_PROGRAM(tool);
  }
  TempDir dir_;
};

TEST_F(ReportPdfQrTest, ReaderDecodesBothCodesFromTheRenderedPageAndNeitherIsAPicture) {
  const fs::path pdf = dir_ / "qr.pdf";
  const auto run = RunCommand({Program(), Fixture("report/qr_codes.json").string(), "-o", pdf.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  // A successful run prints nothing.
  EXPECT_EQ(run.out, "");

  const auto check = RunCommand({"qpdf", "--check", pdf.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_THAT(check.out, HasSubstr("No syntax or stream encoding errors"));

  // One page rendered at 150 dpi is written as page-1.png, the file zbarimg reads next.
  ASSERT_EQ(RunCommand({"pdftoppm", "-r", "150", "-png", pdf.string(), (dir_ / "page").string()}).exit_code, 0);
  // Only QR decoding is enabled, and --raw prints one line of text per symbol.
  const auto decoded =
      RunCommand({"zbarimg", "--raw", "-q", "--nodbus", "-Sdisable", "-Sqrcode.enable", (dir_ / "page-1.png").string()});
  ASSERT_EQ(decoded.exit_code, 0) << decoded.out;
  const std::vector<std::string> texts = Lines(decoded.out);
  // The multiset ignores the order the reader lists the codes in, but each text must appear
  // exactly once.
  EXPECT_EQ(std::multiset<std::string>(texts.begin(), texts.end()), (std::multiset<std::string>{kLink, kCyrillic}));

  // One image on the page: the Code 128 symbol, drawn as a picture as ever.
  const auto images = RunCommand({"pdfimages", "-list", pdf.string()});
  ASSERT_EQ(images.exit_code, 0) << images.out;
  const std::vector<std::string> rows = Lines(images.out);
  // pdfimages -list prints two header lines, so three rows mean exactly one image. The QR codes
  // are therefore not drawn as pictures.
  ASSERT_EQ(rows.size(), 3u) << images.out;  // two header lines, one image
  EXPECT_THAT(rows[2], HasSubstr(" image "));

  // The link of the first code is the page's one annotation.
  const fs::path qdf = dir_ / "qdf.pdf";
  // QDF output with object streams disabled leaves the objects as plain text, so the /URI string
  // can be searched.
  ASSERT_EQ(RunCommand({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), qdf.string()}).exit_code, 0);
  const std::string expanded = ReadFile(qdf);
  EXPECT_THAT(expanded, HasSubstr("/URI (" + kLink + ")"));
}

TEST_F(ReportPdfQrTest, TextTooLongForItsVersionFailsNamingTheViewAndWritesNothing) {
  const std::string report =
      R"({"pages": [{"objects": [{"kind": "bar_code", "name": "Serial\u001b[2J", "width": 100, "height": 100,
          "symbology": "qr", "error_correction": "H", "version": 2, "text": ")" +
      std::string(40, 'x') + R"("}]}]})";
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "no file before");
    // A fresh folder for each pass, so the listing sees only this run's files.
    TempDir dir;
    WriteFile(dir / "report.json", report);
    const std::string old_bytes = "%PDF-1.4 the user's own file\n";
    if (existing) WriteFile(dir / "out.pdf", old_bytes);
    const auto run = RunCommand({Program(), (dir / "report.json").string(), "-o", (dir / "out.pdf").string()});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr("The bar code of view \"Serial\\e[2J\" cannot be drawn: its text (40 bytes in "
                                   "UTF-8) does not fit a version 2 QR code at error correction level H; it needs "
                                   "version 5"));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("\x1B")));
    if (existing) {
      EXPECT_EQ(ReadFile(dir / "out.pdf"), old_bytes);
      // An existing file stays byte for byte, and no temporary file is left beside it.
      EXPECT_EQ(kx::test::Listing(dir.path()), (std::set<std::string>{"report.json", "out.pdf"}));
    } else {
      EXPECT_EQ(kx::test::Listing(dir.path()), (std::set<std::string>{"report.json"}));
    }
  }
}

}  // namespace
