// report-pdf given a report whose font resolves to a damaged file: the message
// names the file and the table, and the user's existing output stays as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kx::test::Fixture;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

std::string Program() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }

uint32_t GetU32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}
uint16_t GetU16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b.at(at)) << 8 | static_cast<unsigned char>(b.at(at + 1)));
}

// The fixture font with its GSUB table declared 4 bytes long: FreeType and
// fontconfig take the file, the TrueType reader refuses it.
std::string FontWithShortGsub() {
  std::string font = ReadFile(Fixture("truetype/simple.ttf"));
  const uint16_t tables = GetU16(font, 4);
  for (size_t i = 0; i < tables; ++i) {
    const size_t record = 12 + 16 * i;
    if (font.compare(record, 4, "GSUB") != 0) continue;
    EXPECT_GT(GetU32(font, record + 12), 4u);
    font.replace(record + 12, 4, std::string("\0\0\0\4", 4));
    return font;
  }
  ADD_FAILURE() << "simple.ttf has no GSUB table";
  return font;
}

TEST(ReportPdfFontFileTest, DamagedFontFileIsNamedWithTheTable) {
  ASSERT_TRUE(fs::exists(Program())) << Program();
  TempDir dir;
  fs::create_directory(dir / "fonts");
  const fs::path font = dir / "fonts" / "kx-damaged.ttf";
  WriteFile(font, FontWithShortGsub());
  // fontconfig sees only this folder, so the report's face resolves to the damaged file.
  WriteFile(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                                "  <dir>" + (dir / "fonts").string() + "</dir>\n  <cachedir>" +
                                    (dir / "cache").string() + "</cachedir>\n</fontconfig>\n");
  WriteFile(dir / "report.json",
            R"({"name": "Damaged", "pages": [{"objects": [{"kind": "memo", "left": 0, "top": 0, "width": 400,)"
            R"( "height": 30, "text": "AB", "font": {"name": "KX Test", "size": 14, "style": []}}]}]})");
  const fs::path out = dir / "out.pdf";
  const std::string before = "the user's earlier document\n";
  WriteFile(out, before);

  const auto r = RunCommand({"env", "FONTCONFIG_FILE=" + (dir / "fonts.conf").string(), Program(),
                             (dir / "report.json").string(), "-o", out.string()});

  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find(font.string() + ": Table 'GSUB' is damaged: the header lies outside the table"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFile(out), before);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "fonts" || name == "cache" || name == "fonts.conf" || name == "report.json" ||
                name == "out.pdf")
        << "left behind: " << name;
  }
}

}  // namespace
