// report-pdf embeds every font unless told not to, read back with pdffonts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;
using kx::test::RunCommand;

std::string Program() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }

// Three faces of three families, so "every font" means more than one.
std::string ThreeFontReport() {
  // Builds one page with three memos, placed 40 units apart: Arial plain, Times New Roman bold and
  // Courier New italic. Each memo's style is a JSON array pasted in as raw text.
  std::string objects;
  const char* faces[][3] = {{"Arial", "Plain sans", "[]"},
                            {"Times New Roman", "Bold serif", R"(["bold"])"},
                            {"Courier New", "Italic mono", R"(["italic"])"}};
  int top = 0;
  for (const auto& face : faces) {
    if (!objects.empty()) objects += ",";
    objects += R"({"kind": "memo", "left": 0, "top": )" + std::to_string(top) +
               R"(, "width": 400, "height": 30, "text": ")" + face[1] + R"(", "font": {"name": ")" + face[0] +
               R"(", "size": 14, "style": )" + face[2] + "}}";
    top += 40;
  }
  // The memos are joined with commas into the objects array of the single page.
  return R"({"name": "Fonts", "pages": [{"objects": [)" + objects + "]}]}";
}

// A font name from the first column, and whether its emb column reads "yes".
struct FontRow {
  std::string name;
  bool embedded = false;
};

// pdffonts' table: the columns right of the name are type (may hold spaces), encoding,
// emb, sub, uni, object number, generation; read them from the right.
std::vector<FontRow> ReadFonts(const std::string& listing) {
  std::vector<FontRow> rows;
  std::istringstream stream(listing);
  bool in_table = false;
  for (std::string line; std::getline(stream, line);) {
    // rfind at position 0 tests whether the line starts with the dashes.
    if (line.rfind("----", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table || line.empty()) continue;
    std::vector<std::string> words;
    std::istringstream fields(line);
    for (std::string word; fields >> word;) words.push_back(word);
    // A line with fewer than seven words cannot hold every column. It is reported as a failure and
    // skipped, so the count check below also fails.
    if (words.size() < 7) {
      ADD_FAILURE() << "unexpected pdffonts line: " << line;
      continue;
    }
    rows.push_back({words[0], words[words.size() - 5] == "yes"});
  }
  return rows;
}

struct EmbedCase {
  const char* label;
  std::vector<std::string> options;
  bool embedded;
};

// Lets googletest print a case by its label instead of dumping its bytes.
void PrintTo(const EmbedCase& c, std::ostream* os) { *os << c.label; }

class ReportPdfFontsTest : public ::testing::TestWithParam<EmbedCase> {};

TEST_P(ReportPdfFontsTest, EmbedsFontsUnlessToldNotTo) {
  ASSERT_TRUE(fs::exists(Program())) << Program();
  ASSERT_TRUE(kx::test::HaveProgram("pdffonts")) << "pdffonts (poppler-utils) is needed";
  kx::test::TempDir dir;
  const fs::path report = dir / "fonts.json", out = dir / "fonts.pdf";
  kx::test::WriteFile(report, ThreeFontReport());

  std::vector<std::string> args = {Program(), report.string(), "-o", out.string()};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const auto r = RunCommand(args);
  ASSERT_EQ(r.exit_code, 0) << r.out;

  const auto listing = RunCommand({"pdffonts", out.string()});
  ASSERT_EQ(listing.exit_code, 0) << listing.out;
  const auto fonts = ReadFonts(listing.out);
  // Exactly three fonts are expected, one per face; any fewer or more fails before the embedding
  // check.
  ASSERT_EQ(fonts.size(), 3u) << listing.out;
  for (const auto& font : fonts) EXPECT_EQ(font.embedded, GetParam().embedded) << font.name << "\n" << listing.out;
}

// LastOneWins passes both flags, and the later --embed-fonts must decide.
INSTANTIATE_TEST_SUITE_P(
    Options, ReportPdfFontsTest,
    ::testing::Values(EmbedCase{"NoOptions", {}, true}, EmbedCase{"EmbedFonts", {"--embed-fonts"}, true},
                      EmbedCase{"NoEmbedFonts", {"--no-embed-fonts"}, false},
                      EmbedCase{"LastOneWins", {"--no-embed-fonts", "--embed-fonts"}, true}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// The help text must state that embedding is on by default, matching the NoOptions case.
TEST(ReportPdfHelp, SaysFontsAreEmbeddedByDefault) {
  ASSERT_TRUE(fs::exists(Program())) << Program();
  const auto r = RunCommand({Program(), "--help"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Embed font subsets (default: on;"));
}

}  // namespace
