// Documents read back by readers written by others: the text that pdftotext
// extracts through the ToUnicode maps (fonts are not embedded), the font list of
// pdffonts and qpdf's structure check.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/text_conversion.h"
#include "tests/pdf/fonts/memo_report_util.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Line {
  const char* name;
  std::u16string text;
  std::u16string face;
  bool rtl;
  // pdftotext's default mode moves the blank between a right-to-left run and the
  // left-to-right word after it into the run ("Hello  ...world"); its raw mode keeps
  // the drawn order of words, which is what a mixed line needs.
  bool raw = false;
};

const Line kLines[] = {
    {"english", u"The quick brown fox jumps over the lazy dog", u"Arial", false},
    {"french", u"D\u00E9j\u00E0 l\u2019\u00E9t\u00E9, na\u00EFve fa\u00E7ade, c\u0153ur \u00C0 \u00C9", u"Arial", false},
    {"german", u"Gr\u00FC\u00DFe aus M\u00FCnchen: \u00C4pfel, \u00D6l und Stra\u00DFe", u"Arial", false},
    {"greek", u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5", u"Arial", false},
    {"cyrillic", u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440", u"Arial", false},
    {"hebrew", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", u"DejaVu Sans", true},
    {"arabic", u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", u"DejaVu Sans", true},
    {"mixed", u"Hello \u05E9\u05DC\u05D5\u05DD world", u"DejaVu Sans", false, true},
    {"ligature", u"office fine affine", u"DejaVu Sans", false},
    {"astral", u"Old italic \U00010300\U00010301 letters", u"DejaVu Sans", false},
};

class TextReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"pdftotext", "pdffonts", "qpdf"}) {
      ASSERT_TRUE(test::HaveProgram(program)) << program << " is installed by scripts/setup.sh";
    }
  }

  // One line a page, written to a file with the given settings.
  std::filesystem::path Write(bool compressed, const std::string& password = "") {
    auto r = test::MakeReport(static_cast<int>(std::size(kLines)));
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
      auto& m = test::AddMemo(*r, static_cast<int>(i), 100, kLines[i].text, kLines[i].face);
      m.rtl_reading = kLines[i].rtl;
      m.word_wrap = false;
    }
    PdfExport e;
    e.settings().compressed = compressed;
    e.settings().user_password = password;
    e.settings().embed_fonts_if_protected = false;
    const std::string pdf = test::ExportToString(*r, e);
    const auto path = dir_ / (std::string(compressed ? "packed" : "plain") + (password.empty() ? "" : "-protected") + ".pdf");
    test::WriteFile(path, pdf);
    return path;
  }

  // The page's text without the embedding marks (U+202B, U+202C) pdftotext puts
  // around right-to-left runs.
  static std::string PageText(const std::filesystem::path& file, int page, const std::string& password = "",
                              bool raw = false) {
    std::vector<std::string> argv = {"pdftotext", "-q", "-f", std::to_string(page), "-l", std::to_string(page)};
    if (raw) argv.push_back("-raw");
    if (!password.empty()) argv.insert(argv.end(), {"-upw", password});
    argv.insert(argv.end(), {"-enc", "UTF-8", file.string(), "-"});
    std::string out = test::RunCommand(argv).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\f' || out.back() == ' ')) out.pop_back();
    for (const char* mark : {"\xE2\x80\xAB", "\xE2\x80\xAC"}) {
      for (auto p = out.find(mark); p != std::string::npos; p = out.find(mark)) out.erase(p, 3);
    }
    return out;
  }

  test::TempDir dir_;
};

TEST_F(TextReadersTest, PdftotextGivesBackEveryLine) {
  for (bool compressed : {false, true}) {
    const auto file = Write(compressed);
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
      EXPECT_EQ(PageText(file, static_cast<int>(i) + 1, "", kLines[i].raw), platform::Utf16ToUtf8(kLines[i].text))
          << kLines[i].name << (compressed ? " compressed" : "");
    }
  }
}

TEST_F(TextReadersTest, ProtectedDocumentReadsBackWithThePassword) {
  const auto file = Write(true, "secret");
  EXPECT_EQ(test::RunCommand({"qpdf", "--check", "--password=secret", file.string()}).exit_code, 0);
  EXPECT_EQ(PageText(file, 2, "secret"), platform::Utf16ToUtf8(kLines[1].text));
  EXPECT_EQ(PageText(file, 9, "secret"), platform::Utf16ToUtf8(kLines[8].text));
}

TEST_F(TextReadersTest, PdffontsListsCompositeTrueTypeFontsWithToUnicode) {
  const auto file = Write(true);
  const auto result = test::RunCommand({"pdffonts", file.string()});
  ASSERT_EQ(result.exit_code, 0) << result.out;
  std::istringstream lines(result.out);
  std::string line;
  int fonts = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("Arial", 0) != 0 && line.rfind("DejaVu", 0) != 0) continue;
    ++fonts;
    EXPECT_THAT(line, HasSubstr("CID TrueType"));
    EXPECT_THAT(line, HasSubstr("Identity-H"));
    EXPECT_THAT(line, HasSubstr(" no  no  yes "));  // not embedded, not subset, ToUnicode
  }
  EXPECT_EQ(fonts, 2) << result.out;  // Arial and DejaVu#20Sans
}

TEST_F(TextReadersTest, QpdfCheckPasses) {
  for (bool compressed : {false, true}) {
    const auto file = Write(compressed);
    const auto result = test::RunCommand({"qpdf", "--check", file.string()});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_THAT(result.out, Not(HasSubstr("WARNING")));
  }
}

}  // namespace
}  // namespace kx::pdf
