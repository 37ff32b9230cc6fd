// Runs the built report-pdf program as a user would and reads what it wrote with
// programs written by others (qpdf, pdfinfo).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using kx::test::CommandResult;
using kx::test::Fixture;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

std::string Program() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }
std::string Sample() { return Fixture("report/vector_sample.json").string(); }

CommandResult RunReportPdf(std::vector<std::string> args, const std::string& input = "") {
  // Args are taken by value, so putting the program path in front does not change the caller's
  // vector; `input` goes on to RunCommand, which the standard-input password test uses to pass its
  // two password lines.
  args.insert(args.begin(), Program());
  return RunCommand(args, input);
}

// A report of three pages, each with one rectangle, so page selection shows in the page count.
std::string ThreePageReport() {
  // Joins three identical page objects; the `if (i)` skips the comma before the first one, so the
  // array reads `[p,p,p]`.
  std::string pages;
  for (int i = 0; i < 3; ++i) {
    if (i) pages += ",";
    pages += R"({"objects": [{"kind": "shape", "left": 10, "top": 10, "width": 50, "height": 20}]})";
  }
  return R"({"name": "Three", "pages": [)" + pages + "]}";
}

class ReportPdfTest : public ::testing::Test {
 protected:
  // Each test fails at once with the missing path, rather than on a puzzling exit code from a
  // program that is not there.
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Program())) << Program() << " is built with the tests";
  }
  // Page count as qpdf reads it.
  int PageCount(const fs::path& pdf) {
    // `--show-npages` prints just the number. `EXPECT` is used instead of `ASSERT` because
    // `ASSERT` needs a void function. If qpdf fails, `atoi` reads a non-numeric output as 0, so
    // the caller's count check fails too.
    const auto r = RunCommand({"qpdf", "--show-npages", pdf.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return std::atoi(r.out.c_str());
  }
  TempDir dir_;
};

// The example of the report format's documentation, as it is printed there, exports.
TEST_F(ReportPdfTest, TheDocumentedExampleExports) {
  KX_REQUIRE_PROGRAM("qpdf");
  KX_REQUIRE_PROGRAM("pdftotext");
  // The docs folder is found two levels above the fixtures folder; for example,
  // `<root>/tests/fixtures` gives `<root>/docs`.
  const fs::path docs = fs::path(KX_FIXTURES_DIR).parent_path().parent_path() / "docs";
  const std::string guide = ReadFile(docs / "report-format.md");
  const auto example = guide.find("## Example");
  ASSERT_NE(example, std::string::npos);
  const auto start = guide.find("```json\n", example);
  // 8 is the length of the opening fence "```json\n", so the substring below is the block body
  // between the fences.
  const auto end = guide.find("```", start + 8);
  ASSERT_NE(end, std::string::npos);
  // The documented block and `hello.json` must match byte for byte, so the documentation cannot
  // drift from the file that is actually run.
  EXPECT_EQ(guide.substr(start + 8, end - start - 8), ReadFile(docs / "examples" / "hello.json"))
      << "docs/examples/hello.json is not the example the documentation shows";
  // The guide must also show the command line that runs the example.
  EXPECT_THAT(guide, HasSubstr("report-pdf docs/examples/hello.json"));

  const fs::path out = dir_ / "hello.pdf";
  const auto r = RunReportPdf({(docs / "examples" / "hello.json").string(), "-o", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto check = RunCommand({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  const auto text = RunCommand({"pdftotext", out.string(), "-"});
  EXPECT_THAT(text.out, HasSubstr("JANE DOE"));
  const auto images = RunCommand({"pdfimages", "-list", out.string()});
  EXPECT_THAT(images.out, HasSubstr(" jpeg ")) << "the picture is not in the document\n" << images.out;
}

TEST_F(ReportPdfTest, WritesADocumentThatQpdfAccepts) {
  KX_REQUIRE_PROGRAM("qpdf");
  const fs::path out = dir_ / "sample.pdf";
  const auto r = RunReportPdf({Sample(), "-o", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_TRUE(fs::exists(out));
  const auto check = RunCommand({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_THAT(check.out, HasSubstr("No syntax or stream encoding errors found"));
  EXPECT_EQ(PageCount(out), 1);
  // The exact header bytes are pinned, including the CR LF after the version.
  EXPECT_THAT(ReadFile(out), StartsWith("%PDF-1.5\r\n"));
}

TEST_F(ReportPdfTest, UsageErrorsExitWithTwoAndWriteNothing) {
  const fs::path out = dir_ / "out.pdf";
  // Every case must exit with 2 and leave no `out.pdf` behind. The trace labels each case by its
  // last argument, for example "print,fly" or "--title".
  const std::vector<std::vector<std::string>> cases = {
      {},                                                      // no report
      {Sample(), "-o", out.string(), "--bogus"},               // unknown option
      {Sample(), "-o", out.string(), "--permissions", "print,fly"},  // unknown permission
      {Sample(), "-o", out.string(), "--user-password"},       // passwords are never arguments
      {Sample(), "-o", out.string(), "--title"},               // missing value
      {Sample(), "extra.json", "-o", out.string()},            // two reports
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args.back());
    const auto r = RunReportPdf(args);
    EXPECT_EQ(r.exit_code, 2) << r.out;
    EXPECT_FALSE(fs::exists(out));
  }
  // Help is the one way out with 0 here, and it must name the file form of the password option.
  const auto help = RunReportPdf({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, HasSubstr("--user-password-file"));
}

TEST_F(ReportPdfTest, PageListThatIsNotNumbersFailsBeforeWriting) {
  const fs::path out = dir_ / "out.pdf";
  // These exit with 1, not 2: a malformed page list is reported as a failure with its own message.
  // "2-" is accepted as an open range in the selection test, while "2-x" is rejected here.
  for (const std::string pages : {"-3", "a", "2-x", "1,,b"}) {
    SCOPED_TRACE(pages);
    const auto r = RunReportPdf({Sample(), "-o", out.string(), "--pages", pages});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr("the page list '" + pages + "' is not valid"));
    EXPECT_FALSE(fs::exists(out));
  }
}

struct PageListCase {
  const char* name;
  std::string pages;
  // The number of pages qpdf must count in the written document.
  int count;
};

// Deriving from ReportPdfTest shares its SetUp, `dir_` and PageCount with every case.
class PageListSelectionTest : public ReportPdfTest, public ::testing::WithParamInterface<PageListCase> {};

TEST_P(PageListSelectionTest, SelectsPages) {
  KX_REQUIRE_PROGRAM("qpdf");
  WriteFile(dir_ / "three.json", ThreePageReport());
  const fs::path out = dir_ / "three.pdf";
  // The page list is passed even when it is empty, as an empty argument value.
  const auto r = RunReportPdf({(dir_ / "three.json").string(), "-o", out.string(), "--pages", GetParam().pages});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(PageCount(out), GetParam().count);
}

// Against the three-page report: "" keeps all 3 pages, "2-" keeps pages 2 and 3, "1,3" keeps 2
// pages, "1,7" keeps only page 1 because 7 is past the end, and " 2 " keeps page 2 with its blanks
// ignored.
INSTANTIATE_TEST_SUITE_P(ReportPdf, PageListSelectionTest,
                         ::testing::Values(PageListCase{"EveryPage", "", 3}, PageListCase{"OpenRange", "2-", 2},
                                           PageListCase{"List", "1,3", 2},
                                           PageListCase{"ListBeyondTheLastPage", "1,7", 1},
                                           PageListCase{"Blanks", " 2 ", 1}),
                         kx::test::CaseName());

TEST_F(ReportPdfTest, FailuresExitWithOne) {
  // The parent folder does not exist. The run must fail and must not create that folder either
  // (checked below).
  const fs::path out = dir_ / "no such folder" / "out.pdf";
  auto r = RunReportPdf({Sample(), "-o", out.string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Error: "));
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out.parent_path()));

  r = RunReportPdf({(dir_ / "missing.json").string(), "-o", (dir_ / "a.pdf").string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("missing.json: the report file cannot be read"));

  // "fnot" is a misspelled property. The error must locate it with a JSON pointer,
  // /pages/0/objects/0/fnot, behind the file name.
  WriteFile(dir_ / "typo.json", R"({"pages": [{"objects": [{"kind": "memo", "fnot": {}}]}]})");
  r = RunReportPdf({(dir_ / "typo.json").string(), "-o", (dir_ / "b.pdf").string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("typo.json: /pages/0/objects/0/fnot: unknown property of a memo view"));

  r = RunReportPdf({Sample(), "-o", (dir_ / "c.pdf").string(), "--user-password-file", (dir_ / "nope").string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("password file"));

  // None of the three failed runs may leave its output file behind.
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
}

TEST_F(ReportPdfTest, PasswordFromFileEncryptsTheDocument) {
  KX_REQUIRE_PROGRAM("qpdf");
  // CR LF line end and a second line: only the first line counts. é is one byte in the code page.
  WriteFile(dir_ / "user.txt", "s\xC3\xA9same\r\nnot this\n");
  const fs::path out = dir_ / "locked.pdf";
  const auto r = RunReportPdf({Sample(), "-o", out.string(), "--user-password-file", (dir_ / "user.txt").string(),
                      "--permissions", "print,copy"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // "same" is the tail of the password, so any echo of the password would show here.
  EXPECT_THAT(r.out, Not(HasSubstr("same"))) << "the password must not be printed: " << r.out;

  // The password qpdf must accept is the one-byte form of é. The UTF-8 text from the file is
  // expected to reach the document converted, not as its two raw bytes.
  const std::string latin1_password = "s\xE9same";
  const auto shown = RunCommand({"qpdf", "--show-encryption", "--password=" + latin1_password, out.string()});
  EXPECT_EQ(shown.exit_code, 0) << shown.out;
  EXPECT_THAT(shown.out, HasSubstr("R = 3"));
  // Compare -64 in the standard-input test, where the permission list is empty.
  EXPECT_THAT(shown.out, HasSubstr("P = -44"));  // print and copy
  const auto check = RunCommand({"qpdf", "--check", "--password=" + latin1_password, out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;

  // Without the password, or with another one, the document does not open.
  for (const std::string password : {"", "sesame", "not this"}) {
    const auto wrong = RunCommand({"qpdf", "--check", "--password=" + password, out.string()});
    EXPECT_NE(wrong.exit_code, 0) << wrong.out;
    EXPECT_THAT(wrong.out, HasSubstr("invalid password"));
  }
}

TEST_F(ReportPdfTest, PasswordsFromStandardInput) {
  KX_REQUIRE_PROGRAM("qpdf");
  const fs::path out = dir_ / "locked.pdf";
  // Both password files are "-", so both come from standard input in option order: "reader"
  // becomes the user password and "owner" the owner password. The empty permission list allows
  // nothing.
  const auto r = RunReportPdf({Sample(), "-o", out.string(), "--user-password-file", "-", "--owner-password-file", "-",
                      "--permissions", ""},
                     "reader\nowner\n");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto as_owner = RunCommand({"qpdf", "--show-encryption", "--password=owner", out.string()});
  EXPECT_THAT(as_owner.out, HasSubstr("Supplied password is owner password"));
  EXPECT_THAT(as_owner.out, HasSubstr("P = -64"));  // nothing allowed
  const auto as_user = RunCommand({"qpdf", "--show-encryption", "--password=reader", out.string()});
  EXPECT_THAT(as_user.out, HasSubstr("Supplied password is user password"));
}

TEST_F(ReportPdfTest, DocumentInformationAndSwitches) {
  KX_REQUIRE_PROGRAM("pdfinfo");
  const fs::path out = dir_ / "info.pdf";
  // The title is UTF-8 text with umlauts, ß and the euro sign. The literal is split after \x9F,
  // because "\x9Fe" would be read as one longer hex escape; the same split is used in the
  // expectation below.
  auto r = RunReportPdf({Sample(), "-o", out.string(), "--title", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "--author", "Ann",
                "--subject", "Shapes", "--keywords", "a, b", "--creator", "Maker", "--producer", "Press",
                "--no-compress", "--hide-toolbar", "--fit-window", "--outline", "--print-scaling"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto info = RunCommand({"pdfinfo", out.string()});
  EXPECT_THAT(info.out, HasSubstr("Title:           Gr\xC3\xBC\xC3\x9F"
                                  "e \xE2\x82\xAC"));
  EXPECT_THAT(info.out, HasSubstr("Author:          Ann"));
  EXPECT_THAT(info.out, HasSubstr("Subject:         Shapes"));
  EXPECT_THAT(info.out, HasSubstr("Keywords:        a, b"));
  EXPECT_THAT(info.out, HasSubstr("Creator:         Maker"));
  EXPECT_THAT(info.out, HasSubstr("Producer:        Press"));
  const std::string bytes = ReadFile(out);
  // These checks read the raw file bytes. The viewer entries and filter names are looked for as
  // plain text in the file.
  EXPECT_THAT(bytes, Not(HasSubstr("/FlateDecode")));
  EXPECT_THAT(bytes, HasSubstr("/HideToolbar true"));
  EXPECT_THAT(bytes, HasSubstr("/FitWindow true"));
  // Switches not given keep their defaults: the menu bar is not hidden. `--print-scaling` removes
  // the `/PrintScaling /None` that a default run writes, as the second run shows.
  EXPECT_THAT(bytes, Not(HasSubstr("/HideMenubar true")));
  EXPECT_THAT(bytes, Not(HasSubstr("/PrintScaling /None")));
  EXPECT_THAT(bytes, HasSubstr("/PageMode /UseOutlines"));

  // Defaults of the component, and the last of a pair of switches wins.
  r = RunReportPdf({Sample(), "-o", out.string(), "--compress", "--no-compress", "--no-hide-toolbar", "--hide-toolbar",
           "--no-hide-toolbar"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string plain = ReadFile(out);
  EXPECT_THAT(plain, Not(HasSubstr("/FlateDecode")));
  EXPECT_THAT(plain, Not(HasSubstr("/HideToolbar true")));
  EXPECT_THAT(plain, HasSubstr("/PrintScaling /None"));
  EXPECT_THAT(plain, HasSubstr("/PageMode /UseNone"));
  // With no switches at all, streams are Flate-compressed and the author defaults to "Report
  // engine".
  r = RunReportPdf({Sample(), "-o", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(ReadFile(out), HasSubstr("/FlateDecode"));
  const auto defaults = RunCommand({"pdfinfo", out.string()});
  EXPECT_THAT(defaults.out, HasSubstr("Author:          Report engine"));
}

// Helvetica, Times and Courier resolve to the URW OpenType fonts, whose outlines
// are CFF, as are those of Noto Sans CJK: with fonts embedded they export as
// CID-keyed CFF programs and read back as the text.
TEST_F(ReportPdfTest, FontsWithCffOutlinesEmbed) {
  for (const char* tool : {"pdffonts", "pdftotext", "qpdf"}) {
    // A missing tool makes this test fail.
    if (!kx::test::HaveProgram(tool)) GTEST_FAIL() << tool << " is not installed";
  }
  const fs::path out = dir_ / "cff.pdf";
  const auto r = RunReportPdf({Fixture("report/cff_fonts.json").string(), "-o", out.string(), "--embed-fonts"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Nothing may be written at all, not even a warning about a font.
  EXPECT_EQ(r.out, "");
  const auto fonts = RunCommand({"pdffonts", out.string()});
  for (const char* name : {"Helvetica ", "Times,Bold ", "Courier,Italic ", "Noto Sans CJK JP "}) {
    // Anchoring on a preceding newline and a trailing blank matches the row whose name is exactly
    // this. For example, "Helvetica " cannot match the "Helvetica,Bold" row.
    const auto line = fonts.out.find(std::string("\n") + name);
    ASSERT_NE(line, std::string::npos) << name << "\n" << fonts.out;
    // The row runs up to the next newline. Each one must show a CID Type 0C font, Identity-H
    // encoding and "yes" for embedded.
    const std::string row = fonts.out.substr(line + 1, fonts.out.find('\n', line + 1) - line - 1);
    EXPECT_THAT(row, HasSubstr("CID Type 0C       Identity-H       yes"));
  }
  // `-raw` keeps content-stream order, so each memo's text comes out as its own line.
  const auto text = RunCommand({"pdftotext", "-raw", out.string(), "-"});
  for (const char* line : {"Helvetica Hamburg 1967\n", "Times Roman \xC3\x84rger\n", "Courier {x} = 42;\n",
                           "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E \xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\n"}) {
    EXPECT_THAT(text.out, HasSubstr(line));
  }
  const auto check = RunCommand({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  // A clean exit is not enough; qpdf must also print no warning.
  EXPECT_THAT(check.out, Not(HasSubstr("WARNING")));
}

TEST_F(ReportPdfTest, DefaultOutputIsTheReportNameInTheCurrentFolder) {
  // The child inherits the working folder; put ours back whatever happens.
  struct WorkingFolder {
    fs::path saved = fs::current_path();
    ~WorkingFolder() { fs::current_path(saved); }
  } restore;
  fs::create_directories(dir_ / "work");
  fs::current_path(dir_ / "work");
  // Without `-o`, the output takes the report file's stem: vector_sample.json gives
  // vector_sample.pdf in the working folder.
  const auto r = RunReportPdf({Sample()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "work" / "vector_sample.pdf"));
}

// Memos that shrink to fit: the whole text on one line, and one line on standard
// error for the memo set below 60 % of its size, none for the others.
TEST_F(ReportPdfTest, ShrunkTextIsReportedBelowSixtyPercent) {
  KX_REQUIRE_PROGRAM("pdftotext");
  // Memos are stacked by the first letter of their name: top = 10 + 40 × (letter − 'A'), so A is
  // at 10, B at 50 and C at 90. The boxes are 30 high, so they never overlap.
  auto memo = [](const char* name, const char* text) {
    return std::string(R"({"kind": "memo", "name": ")") + name + R"(", "left": 10, "top": )" +
           std::to_string(10 + 40 * (name[0] - 'A')) + R"(, "width": 200, "height": 30, "fit": "shrink",
             "font": {"name": "Arial", "size": 12}, "text": ")" + text + R"("})";
  };
  WriteFile(dir_ / "fit.json", R"({"pages": [{"objects": [)" + memo("A", "Short") + "," +
                                   memo("B", "Somewhat longer than the box is wide") + "," +
                                   memo("C", "Muchlongerthantheboxiswideandwithoutanyspaceatallforabreak") + "]}]}");
  const fs::path out = dir_ / "fit.pdf";
  // Standard output goes away: what is left is standard error.
  const auto r = RunCommand({"sh", "-c", "\"$0\" \"$@\" >/dev/null", Program(), (dir_ / "fit.json").string(), "-o",
                             out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, StartsWith("Text shrunk: The text of memo \"C\" is set at "));
  EXPECT_THAT(r.out, HasSubstr(" % of its size ("));
  // The first newline must be the last character, which makes the output exactly one line, for
  // memo C only.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  const auto text = RunCommand({"pdftotext", "-raw", out.string(), "-"});
  // Each memo's text comes out whole on one line, none of them wrapped. pdftotext ends the page
  // with a form feed.
  EXPECT_EQ(text.out, "Short\nSomewhat longer than the box is wide\n"
                      "Muchlongerthantheboxiswideandwithoutanyspaceatallforabreak\n\f");
}

}  // namespace
