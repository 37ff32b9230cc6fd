// A font file the reader refuses or warns about is named in front of the
// reader's own message, so the user learns which file on the system is at fault.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pdf/fonts/pdf_font.h"
#include "pdf/truetype/truetype_collection.h"
#include "platform/font_face.h"
#include "tests/pdf/truetype/truetype_fixture_util.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using truetype::test::ErrorOf;
using truetype::test::FindRecord;
using truetype::test::LoadFixture;
using truetype::test::SetU32;
using truetype::test::TableBytes;

std::vector<uint8_t> GsubCutShort() {
  std::vector<uint8_t> font = LoadFixture("simple.ttf");
  SetU32(font, FindRecord(font, "GSUB") + 12, 4);  // shorter than its header
  return font;
}

struct DamagedCase {
  const char* label;
  std::vector<uint8_t> (*bytes)();
  const char* table;  // named by the reader's message
  const char* place;  // where the error's place says the fault lies
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.label; }

class FontFileErrorTest : public ::testing::TestWithParam<DamagedCase> {
 protected:
  // A font of the damaged file that has drawn "AB", packed when embedded.
  std::unique_ptr<PdfFont> FontOf(const std::string& path) {
    auto font = std::make_unique<PdfFont>(platform::FontFace::OpenFile({u"KX Test"}, path));
    EXPECT_FALSE(font->RemapString(u"AB", false).empty());
    font->pack_font = true;
    return font;
  }
  test::TempDir dir_;
};

TEST_P(FontFileErrorTest, FailureNamesTheFileBeforeTheReadersMessage) {
  const std::vector<uint8_t> bytes = GetParam().bytes();
  const std::string path = (dir_ / "damaged font.ttf").string();
  test::WriteFile(path, std::string(bytes.begin(), bytes.end()));

  // What the reader says of these bytes alone.
  truetype::TrueTypeCollection reader;
  const std::string message = ErrorOf([&] {
    reader.Initialize(bytes);
    reader.PackFace(0, {0, 1});
  });
  ASSERT_NE(message, "(no error)");
  EXPECT_NE(message.find(GetParam().table), std::string::npos) << message;

  auto font = FontOf(path);
  EXPECT_EQ(ErrorOf([&] { font->GetFontFile(); }), path + ": " + message);
  // The same as a place: the file, and the table when the reader names one.
  try {
    font->GetFontFile();
    ADD_FAILURE() << "no error";
  } catch (const FontFileError& e) {
    EXPECT_EQ(e.place().input, path);
    EXPECT_EQ(e.place().where, GetParam().place);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damages, FontFileErrorTest,
    ::testing::Values(DamagedCase{"GsubShorterThanItsHeader", &GsubCutShort, "'GSUB'", "table 'GSUB'"},
                      // The cmap reader refuses a format, not damage in a table's bytes.
                      DamagedCase{"ByteEncodingCmap", [] { return LoadFixture("cmap_format0.ttf"); }, "cmap", ""}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

// The reader's warnings name the file too; the text after it is the reader's.
TEST(FontFileWarningTest, ChecksumWarningNamesTheFile) {
  std::vector<uint8_t> bytes = LoadFixture("simple.ttf");
  const uint32_t maxp = truetype::TableChecksum(TableBytes(bytes, "maxp"));
  SetU32(bytes, FindRecord(bytes, "maxp") + 4, maxp + 1);
  test::TempDir dir;
  const std::string path = (dir / "bad sum.ttf").string();
  test::WriteFile(path, std::string(bytes.begin(), bytes.end()));

  PdfFont font(platform::FontFace::OpenFile({u"KX Test"}, path));
  font.RemapString(u"AB", false);
  std::vector<std::pair<std::string, std::string>> warnings;
  const std::vector<uint8_t> packed =
      font.GetFontFile([&](const std::string& caption, const std::string& text) { warnings.emplace_back(caption, text); });

  EXPECT_FALSE(packed.empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].first, "Font table checksum error");
  EXPECT_EQ(warnings[0].second, path + ": Table ID \"maxp\" checksum error." + std::to_string(maxp) + " " +
                                    std::to_string(maxp + 1));
}

}  // namespace
}  // namespace kx::pdf
