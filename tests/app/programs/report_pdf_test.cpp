// Runs the built report-pdf program as a user would and reads what it wrote with
// programs written by others (qpdf, pdfinfo).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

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
  args.insert(args.begin(), Program());
  return RunCommand(args, input);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A report of three pages, each with one rectangle, so page selection shows in the page count.
std::string ThreePageReport() {
  std::string pages;
  for (int i = 0; i < 3; ++i) {
    if (i) pages += ",";
    pages += R"({"objects": [{"kind": "shape", "left": 10, "top": 10, "width": 50, "height": 20}]})";
  }
  return R"({"name": "Three", "pages": [)" + pages + "]}";
}

class ReportPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Program())) GTEST_SKIP() << "build the report-pdf program first";
  }
  void NeedProgram(const std::string& name) {
    if (!kx::test::HaveProgram(name)) GTEST_SKIP() << name << " is not installed";
  }
  // Page count as qpdf reads it.
  int PageCount(const fs::path& pdf) {
    const auto r = RunCommand({"qpdf", "--show-npages", pdf.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return std::atoi(r.out.c_str());
  }
  TempDir dir_;
};

// The example of the report format's documentation, as it is printed there, exports.
TEST_F(ReportPdfTest, TheDocumentedExampleExports) {
  NeedProgram("qpdf");
  NeedProgram("pdftotext");
  const fs::path docs = fs::path(KX_FIXTURES_DIR).parent_path().parent_path() / "docs";
  const std::string guide = ReadFile(docs / "report-format.md");
  const auto example = guide.find("## Example");
  ASSERT_NE(example, std::string::npos);
  const auto start = guide.find("```json\n", example);
  const auto end = guide.find("```", start + 8);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(guide.substr(start + 8, end - start - 8), ReadFile(docs / "examples" / "hello.json"))
      << "docs/examples/hello.json is not the example the documentation shows";
  EXPECT_NE(guide.find("report-pdf docs/examples/hello.json"), std::string::npos);

  const fs::path out = dir_ / "hello.pdf";
  const auto r = RunReportPdf({(docs / "examples" / "hello.json").string(), "-o", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto check = RunCommand({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  const auto text = RunCommand({"pdftotext", out.string(), "-"});
  EXPECT_TRUE(Contains(text.out, "JANE DOE")) << text.out;
  const auto images = RunCommand({"pdfimages", "-list", out.string()});
  EXPECT_TRUE(Contains(images.out, " jpeg ")) << "the picture is not in the document\n" << images.out;
}

TEST_F(ReportPdfTest, WritesADocumentThatQpdfAccepts) {
  NeedProgram("qpdf");
  const fs::path out = dir_ / "sample.pdf";
  const auto r = RunReportPdf({Sample(), "-o", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_TRUE(fs::exists(out));
  const auto check = RunCommand({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_TRUE(Contains(check.out, "No syntax or stream encoding errors found")) << check.out;
  EXPECT_EQ(PageCount(out), 1);
  EXPECT_EQ(ReadFile(out).rfind("%PDF-1.5\r\n", 0), 0u);
}

TEST_F(ReportPdfTest, UsageErrorsExitWithTwoAndWriteNothing) {
  const fs::path out = dir_ / "out.pdf";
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
  const auto help = RunReportPdf({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(Contains(help.out, "--user-password-file")) << help.out;
}

TEST_F(ReportPdfTest, PageListThatIsNotNumbersFailsBeforeWriting) {
  const fs::path out = dir_ / "out.pdf";
  for (const std::string pages : {"-3", "a", "2-x", "1,,b"}) {
    SCOPED_TRACE(pages);
    const auto r = RunReportPdf({Sample(), "-o", out.string(), "--pages", pages});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "the page list '" + pages + "' is not valid")) << r.out;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(ReportPdfTest, PageListSelectsPages) {
  NeedProgram("qpdf");
  WriteFile(dir_ / "three.json", ThreePageReport());
  struct Case {
    std::string pages;
    int count;
  };
  for (const Case& c : {Case{"", 3}, Case{"2-", 2}, Case{"1,3", 2}, Case{"1,7", 1}, Case{" 2 ", 1}}) {
    SCOPED_TRACE(c.pages);
    const fs::path out = dir_ / "three.pdf";
    const auto r = RunReportPdf({(dir_ / "three.json").string(), "-o", out.string(), "--pages", c.pages});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(PageCount(out), c.count);
    fs::remove(out);
  }
}

TEST_F(ReportPdfTest, FailuresExitWithOne) {
  const fs::path out = dir_ / "no such folder" / "out.pdf";
  auto r = RunReportPdf({Sample(), "-o", out.string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(Contains(r.out, "Error: ")) << r.out;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out.parent_path()));

  r = RunReportPdf({(dir_ / "missing.json").string(), "-o", (dir_ / "a.pdf").string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(Contains(r.out, "missing.json: the report file cannot be read")) << r.out;

  WriteFile(dir_ / "typo.json", R"({"pages": [{"objects": [{"kind": "memo", "fnot": {}}]}]})");
  r = RunReportPdf({(dir_ / "typo.json").string(), "-o", (dir_ / "b.pdf").string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(Contains(r.out, "typo.json: /pages/0/objects/0/fnot: unknown property of a memo view")) << r.out;

  r = RunReportPdf({Sample(), "-o", (dir_ / "c.pdf").string(), "--user-password-file", (dir_ / "nope").string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(Contains(r.out, "password file")) << r.out;

  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
}

TEST_F(ReportPdfTest, PasswordFromFileEncryptsTheDocument) {
  NeedProgram("qpdf");
  // CR LF line end and a second line: only the first line counts. é is one byte in the code page.
  WriteFile(dir_ / "user.txt", "s\xC3\xA9same\r\nnot this\n");
  const fs::path out = dir_ / "locked.pdf";
  const auto r = RunReportPdf({Sample(), "-o", out.string(), "--user-password-file", (dir_ / "user.txt").string(),
                      "--permissions", "print,copy"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_FALSE(Contains(r.out, "same")) << "the password must not be printed: " << r.out;

  const std::string latin1_password = "s\xE9same";
  const auto shown = RunCommand({"qpdf", "--show-encryption", "--password=" + latin1_password, out.string()});
  EXPECT_EQ(shown.exit_code, 0) << shown.out;
  EXPECT_TRUE(Contains(shown.out, "R = 3")) << shown.out;
  EXPECT_TRUE(Contains(shown.out, "P = -44")) << shown.out;  // print and copy
  const auto check = RunCommand({"qpdf", "--check", "--password=" + latin1_password, out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;

  // Without the password, or with another one, the document does not open.
  for (const std::string password : {"", "sesame", "not this"}) {
    const auto wrong = RunCommand({"qpdf", "--check", "--password=" + password, out.string()});
    EXPECT_NE(wrong.exit_code, 0) << wrong.out;
    EXPECT_TRUE(Contains(wrong.out, "invalid password")) << wrong.out;
  }
}

TEST_F(ReportPdfTest, PasswordsFromStandardInput) {
  NeedProgram("qpdf");
  const fs::path out = dir_ / "locked.pdf";
  const auto r = RunReportPdf({Sample(), "-o", out.string(), "--user-password-file", "-", "--owner-password-file", "-",
                      "--permissions", ""},
                     "reader\nowner\n");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto as_owner = RunCommand({"qpdf", "--show-encryption", "--password=owner", out.string()});
  EXPECT_TRUE(Contains(as_owner.out, "Supplied password is owner password")) << as_owner.out;
  EXPECT_TRUE(Contains(as_owner.out, "P = -64")) << as_owner.out;  // nothing allowed
  const auto as_user = RunCommand({"qpdf", "--show-encryption", "--password=reader", out.string()});
  EXPECT_TRUE(Contains(as_user.out, "Supplied password is user password")) << as_user.out;
}

TEST_F(ReportPdfTest, DocumentInformationAndSwitches) {
  NeedProgram("pdfinfo");
  const fs::path out = dir_ / "info.pdf";
  auto r = RunReportPdf({Sample(), "-o", out.string(), "--title", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "--author", "Ann",
                "--subject", "Shapes", "--keywords", "a, b", "--creator", "Maker", "--producer", "Press",
                "--no-compress", "--hide-toolbar", "--fit-window", "--outline", "--print-scaling"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto info = RunCommand({"pdfinfo", out.string()});
  EXPECT_TRUE(Contains(info.out, "Title:           Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Author:          Ann")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Subject:         Shapes")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Keywords:        a, b")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Creator:         Maker")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Producer:        Press")) << info.out;
  const std::string bytes = ReadFile(out);
  EXPECT_FALSE(Contains(bytes, "/FlateDecode"));
  EXPECT_TRUE(Contains(bytes, "/HideToolbar true"));
  EXPECT_TRUE(Contains(bytes, "/FitWindow true"));
  EXPECT_FALSE(Contains(bytes, "/HideMenubar true"));
  EXPECT_FALSE(Contains(bytes, "/PrintScaling /None"));
  EXPECT_TRUE(Contains(bytes, "/PageMode /UseOutlines"));

  // Defaults of the component, and the last of a pair of switches wins.
  r = RunReportPdf({Sample(), "-o", out.string(), "--compress", "--no-compress", "--no-hide-toolbar", "--hide-toolbar",
           "--no-hide-toolbar"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string plain = ReadFile(out);
  EXPECT_FALSE(Contains(plain, "/FlateDecode"));
  EXPECT_FALSE(Contains(plain, "/HideToolbar true"));
  EXPECT_TRUE(Contains(plain, "/PrintScaling /None"));
  EXPECT_TRUE(Contains(plain, "/PageMode /UseNone"));
  r = RunReportPdf({Sample(), "-o", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(ReadFile(out), "/FlateDecode"));
  const auto defaults = RunCommand({"pdfinfo", out.string()});
  EXPECT_TRUE(Contains(defaults.out, "Author:          Report engine")) << defaults.out;
}

// Helvetica, Times and Courier resolve to the URW OpenType fonts, whose outlines
// are CFF, as are those of Noto Sans CJK: with fonts embedded they export as
// CID-keyed CFF programs and read back as the text.
TEST_F(ReportPdfTest, FontsWithCffOutlinesEmbed) {
  for (const char* tool : {"pdffonts", "pdftotext", "qpdf"}) {
    if (!kx::test::HaveProgram(tool)) GTEST_FAIL() << tool << " is not installed";
  }
  const fs::path out = dir_ / "cff.pdf";
  const auto r = RunReportPdf({Fixture("report/cff_fonts.json").string(), "-o", out.string(), "--embed-fonts"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  const auto fonts = RunCommand({"pdffonts", out.string()});
  for (const char* name : {"Helvetica ", "Times,Bold ", "Courier,Italic ", "Noto Sans CJK JP "}) {
    const auto line = fonts.out.find(std::string("\n") + name);
    ASSERT_NE(line, std::string::npos) << name << "\n" << fonts.out;
    const std::string row = fonts.out.substr(line + 1, fonts.out.find('\n', line + 1) - line - 1);
    EXPECT_TRUE(Contains(row, "CID Type 0C       Identity-H       yes")) << row;
  }
  const auto text = RunCommand({"pdftotext", "-raw", out.string(), "-"});
  for (const char* line : {"Helvetica Hamburg 1967\n", "Times Roman \xC3\x84rger\n", "Courier {x} = 42;\n",
                           "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E \xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\n"}) {
    EXPECT_TRUE(Contains(text.out, line)) << text.out;
  }
  const auto check = RunCommand({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_FALSE(Contains(check.out, "WARNING")) << check.out;
}

TEST_F(ReportPdfTest, DefaultOutputIsTheReportNameInTheCurrentFolder) {
  // The child inherits the working folder; put ours back whatever happens.
  struct WorkingFolder {
    fs::path saved = fs::current_path();
    ~WorkingFolder() { fs::current_path(saved); }
  } restore;
  fs::create_directories(dir_ / "work");
  fs::current_path(dir_ / "work");
  const auto r = RunReportPdf({Sample()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "work" / "vector_sample.pdf"));
}

}  // namespace
