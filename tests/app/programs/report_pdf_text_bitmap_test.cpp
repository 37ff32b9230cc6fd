// report-pdf starts without Qt's platform layer and sets it up only when text
// must be painted into a bitmap (a memo with HTML tags): that text is there,
// as Poppler renders the page.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

std::string Program() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }

// Dark pixels of a binary greyscale PGM (P5, 8 bits), or -1 when it is not one.
long DarkPixels(const std::string& pgm) {
  std::istringstream in(pgm);
  std::string magic;
  int width = 0, height = 0, top = 0;
  if (!(in >> magic >> width >> height >> top) || magic != "P5" || top != 255 || width <= 0 || height <= 0) return -1;
  in.get();
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  if (pgm.size() < start + std::size_t(width) * std::size_t(height)) return -1;
  long dark = 0;
  for (std::size_t i = start; i < pgm.size(); ++i) dark += static_cast<unsigned char>(pgm[i]) < 128 ? 1 : 0;
  return dark;
}

TEST(ReportPdfTextBitmapTest, TextPaintedIntoABitmapIsThere) {
  ASSERT_TRUE(fs::exists(Program())) << Program() << " is built with the tests";
  for (const char* tool : {"pdftoppm", "pdfimages"}) {
    if (!kx::test::HaveProgram(tool)) GTEST_FAIL() << tool << " is not installed";
  }
  TempDir dir;
  // Black text on white; with its tags honoured the memo is painted as an image.
  const std::string memo =
      R"({"kind": "memo", "name": "Tagged", "left": 40, "top": 40, "width": 600, "height": 120,
          "allow_html_tags": true, "text": "<b>INK</b> ON PAPER",
          "font": {"name": "Arial", "height": -48, "color": "clBlack"}})";
  const std::string report = R"({"name": "Tagged", "pages": [{"objects": [)" + memo + "]}]}";
  WriteFile(dir / "tagged.json", report);
  const fs::path out = dir / "tagged.pdf";

  for (const bool tags : {true, false}) {
    SCOPED_TRACE(tags ? "tags honoured" : "tags off");
    const auto r = RunCommand({Program(), (dir / "tagged.json").string(), "-o", out.string(),
                               tags ? "--html-tags" : "--no-html-tags"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "") << "nothing but the document is written";
    const auto images = RunCommand({"pdfimages", "-list", out.string()});
    ASSERT_EQ(images.exit_code, 0) << images.out;
    EXPECT_EQ(images.out.find(" jpeg ") != std::string::npos, tags) << images.out;
    const auto page = RunCommand({"pdftoppm", "-r", "40", "-gray", "-singlefile", out.string(),
                                  (dir / "page").string()});
    ASSERT_EQ(page.exit_code, 0) << page.out;
    const long dark = DarkPixels(ReadFile(dir / "page.pgm"));
    // The text covers a few hundred pixels at this resolution; a blank page none.
    EXPECT_GT(dark, 100);
  }
}

}  // namespace
