#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/truetype/truetype_collection.h"
#include "tests/pdf/truetype/truetype_fixture_util.h"

namespace kx::pdf::truetype {
namespace {

using test::FindRecord;
using test::GetU16;
using test::GetU32;
using test::LoadFixture;
using test::TableBytes;
using test::TableLength;
using test::TableOffset;
using test::WarningRecorder;

std::vector<uint8_t> Pack(const std::vector<uint8_t>& data, const std::vector<uint16_t>& glyphs,
                          std::u16string face = u"KX Test", bool bold = false, bool italic = false) {
  TrueTypeCollection collection(WarningRecorder().Callback());
  collection.Initialize(data);
  return collection.PackFont(face, bold, italic, glyphs);
}

// Loads the subset with fontTools and compares it with the source: glyph
// count, kept outlines byte for byte, every other outline empty, unchanged
// metrics and character map, and the whole-font checksum. Returns the
// checker's report ("OK" and the table tags) or its failure.
std::string CheckWithFontTools(const std::filesystem::path& source, const std::vector<uint8_t>& subset,
                               const std::string& kept, int font_number = 0) {
  kx::test::TempDir dir;
  kx::test::WriteFile(dir / "subset.ttf", std::string(subset.begin(), subset.end()));
  auto result = kx::test::RunCommand({"/usr/bin/python3", kx::test::Fixture("truetype/check_subset.py").string(),
                                      source.string(), (dir / "subset.ttf").string(), kept,
                                      std::to_string(font_number)});
  return result.out;
}

// The checker's verdict is its last line; lines before it are fontTools'
// own warnings (an OS/2 table of version 0 or 1 written in the 96-byte
// layout draws "too much 'OS/2' table data", which is how it is meant).
bool IsOk(const std::string& report) {
  size_t last = report.rfind('\n', report.size() >= 2 ? report.size() - 2 : 0);
  std::string verdict = last == std::string::npos ? report : report.substr(last + 1);
  return verdict.rfind("OK ", 0) == 0;
}

bool HaveFontTools() {
  return std::filesystem::exists("/usr/bin/python3") &&
         kx::test::RunCommand({"/usr/bin/python3", "-c", "import fontTools"}).exit_code == 0;
}

TEST(TrueTypeSubsetTest, KeepsUsedGlyphsAndGlyphZero) {
  std::vector<uint8_t> source = LoadFixture("simple.ttf");
  std::vector<uint8_t> packed = Pack(source, {36, 3});
  ASSERT_FALSE(packed.empty());
  // Offset table: DSIG and hdmx dropped, the binary-search fields as in the source.
  EXPECT_EQ(GetU32(packed, 0), 0x00010000u);
  EXPECT_EQ(GetU16(packed, 4), GetU16(source, 4) - 2);
  EXPECT_EQ(GetU16(packed, 6), GetU16(source, 6));
  EXPECT_EQ(GetU16(packed, 8), GetU16(source, 8));
  EXPECT_EQ(GetU16(packed, 10), GetU16(source, 10));
  // Directory records sorted by tag bytes, tables 4-aligned.
  std::vector<std::string> tags;
  for (size_t i = 0; i < GetU16(packed, 4); ++i) {
    tags.emplace_back(packed.begin() + static_cast<std::ptrdiff_t>(12 + 16 * i),
                      packed.begin() + static_cast<std::ptrdiff_t>(16 + 16 * i));
    EXPECT_EQ(GetU32(packed, 12 + 16 * i + 8) % 4, 0u) << tags.back();
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"GSUB", "OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "kern", "loca",
                                            "maxp", "name", "post", "prep"}));
  EXPECT_EQ(packed.size() % 4, 0u);
  ASSERT_TRUE(HaveFontTools()) << "python3-fonttools is installed by scripts/setup.sh";
  EXPECT_EQ(CheckWithFontTools(kx::test::Fixture("truetype/simple.ttf"), packed, "0,3,36"),
            "OK GSUB OS/2 cmap glyf head hhea hmtx kern loca maxp name post prep\n");
}

TEST(TrueTypeSubsetTest, TablesAreSavedAsSpecified) {
  std::vector<uint8_t> source = LoadFixture("simple.ttf");
  std::vector<uint8_t> packed = Pack(source, {3, 36});
  // post 2.0 becomes a 32-byte 3.0 header.
  ASSERT_EQ(TableLength(packed, "post"), 32u);
  std::vector<uint8_t> post = TableBytes(packed, "post");
  std::vector<uint8_t> expected_post = TableBytes(source, "post");
  expected_post.resize(32);
  expected_post[1] = 0x03;
  EXPECT_EQ(post, expected_post);
  // prep is written rounded up to 16 bytes.
  EXPECT_EQ(TableLength(packed, "prep"), 16u);
  // The tables that are only moved keep their bytes and checksums.
  for (const char* tag : {"cmap", "hmtx", "maxp", "hhea", "name", "kern", "GSUB", "OS/2"}) {
    EXPECT_EQ(TableBytes(packed, tag), TableBytes(source, tag)) << tag;
    EXPECT_EQ(GetU32(packed, FindRecord(packed, tag) + 4), GetU32(source, FindRecord(source, tag) + 4)) << tag;
  }
  // Short loca: the entries after the last kept glyph (36) are all half the
  // new glyf length, the final one included.
  uint32_t glyf_length = TableLength(packed, "glyf");
  uint32_t loca = TableOffset(packed, "loca");
  ASSERT_EQ(TableLength(packed, "loca"), 82u);
  for (uint32_t g = 37; g <= 40; ++g) EXPECT_EQ(GetU16(packed, loca + 2 * g), glyf_length / 2) << g;
  EXPECT_LT(GetU16(packed, loca + 2 * 36), glyf_length / 2);
  EXPECT_EQ(GetU16(packed, loca + 2 * 4), GetU16(packed, loca + 2 * 35));  // 4..35 empty
  // glyf and loca carry their new checksums; the whole font sums to 0xB1B0AFBA.
  EXPECT_EQ(GetU32(packed, FindRecord(packed, "glyf") + 4), TableChecksum(TableBytes(packed, "glyf")));
  EXPECT_EQ(GetU32(packed, FindRecord(packed, "loca") + 4), TableChecksum(TableBytes(packed, "loca")));
  EXPECT_EQ(TableChecksum(packed), 0xB1B0AFBAu);
  // head: every field as in the source but the adjustment.
  std::vector<uint8_t> head = TableBytes(packed, "head");
  std::vector<uint8_t> source_head = TableBytes(source, "head");
  std::fill_n(head.begin() + 8, 4, 0);
  std::fill_n(source_head.begin() + 8, 4, 0);
  EXPECT_EQ(head, source_head);
}

TEST(TrueTypeSubsetTest, CompositeKeepsItsComponentsThroughEveryLevel) {
  // 32 is made of 30 (itself made of 2 and 28) and 29: a subset that dropped
  // 2 and 28 would draw 32 without its base letter.
  std::vector<uint8_t> packed = Pack(LoadFixture("simple.ttf"), {32});
  ASSERT_TRUE(HaveFontTools()) << "python3-fonttools is installed by scripts/setup.sh";
  EXPECT_PRED1(IsOk, CheckWithFontTools(kx::test::Fixture("truetype/simple.ttf"), packed, "0,2,28,29,30,32"));
  // Using 30 as well changes nothing.
  packed = Pack(LoadFixture("simple.ttf"), {32, 30});
  EXPECT_PRED1(IsOk, CheckWithFontTools(kx::test::Fixture("truetype/simple.ttf"), packed, "0,2,28,29,30,32"));
}

TEST(TrueTypeSubsetTest, GlyphsPastTheGlyphCountAreNotKept) {
  std::vector<uint8_t> packed = Pack(LoadFixture("simple.ttf"), {3, 3, 40, 41, 65535, 1});
  ASSERT_TRUE(HaveFontTools()) << "python3-fonttools is installed by scripts/setup.sh";
  EXPECT_PRED1(IsOk, CheckWithFontTools(kx::test::Fixture("truetype/simple.ttf"), packed, "0,3"));
}

TEST(TrueTypeSubsetTest, LongLocaAndMinimalFonts) {
  ASSERT_TRUE(HaveFontTools()) << "python3-fonttools is installed by scripts/setup.sh";
  for (const char* name : {"long_loca.ttf", "minimal.ttf", "mac_name_first.ttf"}) {
    std::vector<uint8_t> packed = Pack(LoadFixture(name), {31, 5, 39});
    EXPECT_PRED1(IsOk, CheckWithFontTools(kx::test::Fixture(std::string("truetype/") + name), packed,
                                          "used:31,5,39"))
        << name;
  }
}

TEST(TrueTypeSubsetTest, ShorterOS2KeepsItsLengthWithoutOverwritingTheNextTable) {
  std::vector<uint8_t> source = LoadFixture("os2_v1.ttf");
  ASSERT_EQ(TableLength(source, "OS/2"), 86u);
  std::vector<uint8_t> packed = Pack(source, {3});
  ASSERT_EQ(TableLength(packed, "OS/2"), 86u);
  std::vector<uint8_t> os2 = TableBytes(packed, "OS/2");
  std::vector<uint8_t> source_os2 = TableBytes(source, "OS/2");
  EXPECT_TRUE(std::equal(source_os2.begin(), source_os2.end(), os2.begin()));
  // hmtx followed OS/2 in the source and still holds its own bytes.
  EXPECT_EQ(TableBytes(packed, "hmtx"), TableBytes(source, "hmtx"));
  ASSERT_TRUE(HaveFontTools()) << "python3-fonttools is installed by scripts/setup.sh";
  EXPECT_PRED1(IsOk, CheckWithFontTools(kx::test::Fixture("truetype/os2_v1.ttf"), packed, "0,3"));
}

TEST(TrueTypeSubsetTest, ChoosesTheCollectionFontByFullName) {
  struct Case {
    std::u16string face;
    bool bold;
    bool italic;
    int font_number;
    std::u16string full_name;
  };
  const std::vector<Case> cases = {
      {u"Arial", true, true, 2, u"Arial Bold Italic"},
      {u"Arial", true, false, 1, u"Arial Bold"},
      {u"Arial", false, false, 0, u"Arial"},
      {u"Arial", false, true, 3, u"Arial Italic"},
      {u"Helvetica", true, true, 3, u"Arial Italic"},  // no match: the last font
  };
  std::vector<uint8_t> data = LoadFixture("collection.ttc");
  for (const Case& c : cases) {
    std::vector<uint8_t> packed = Pack(data, {3, 36}, c.face, c.bold, c.italic);
    ASSERT_GE(packed.size(), 4u);
    EXPECT_EQ(GetU32(packed, 0), 0x00010000u);
    TrueTypeCollection reread(WarningRecorder().Callback());
    reread.Initialize(packed);
    ASSERT_EQ(reread.fonts_collection().size(), 1u);
    reread.fonts_collection()[0]->PrepareFont();
    EXPECT_EQ(reread.fonts_collection()[0]->name_table()->GetNameString(4), c.full_name);
    if (HaveFontTools()) {
      EXPECT_PRED1(IsOk, CheckWithFontTools(kx::test::Fixture("truetype/collection.ttc"), packed, "0,3,36", c.font_number));
    }
  }
  ASSERT_TRUE(HaveFontTools()) << "python3-fonttools is installed by scripts/setup.sh";
}

TEST(TrueTypeSubsetTest, FaceNameMapAndStyleSuffixes) {
  EXPECT_EQ(TrueTypeCollection::FullFontName(u"ＭＳ Ｐゴシック", false, false), u"MS PGothic");
  EXPECT_EQ(TrueTypeCollection::FullFontName(u"ＭＳ ゴシック", true, true), u"MS Gothic Bold Italic");
  EXPECT_EQ(TrueTypeCollection::FullFontName(u"ＭＳ 明朝", false, true), u"MS Mincho Italic");
  EXPECT_EQ(TrueTypeCollection::FullFontName(u"ＭＳ Ｐ明朝", true, false), u"MS PMincho Bold");
  EXPECT_EQ(TrueTypeCollection::FullFontName(u"メイリオ", false, false), u"Meiryo");
  EXPECT_EQ(TrueTypeCollection::FullFontName(u"Arial", true, false), u"Arial Bold");
}

TEST(TrueTypeSubsetTest, EmptyCollectionGivesNothing) {
  std::vector<uint8_t> data = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(Pack(data, {3}).empty());
}

TEST(TrueTypeSubsetTest, SecondPackNeedsAFreshPrepare) {
  TrueTypeCollection collection(WarningRecorder().Callback());
  collection.Initialize(LoadFixture("simple.ttf"));
  TrueTypeFont& font = *collection.fonts_collection()[0];
  font.PrepareFont(TrueTypeCollection::SkipList());
  font.AddCharacterToKeepList(3);
  font.AddCharacterToKeepList(3);
  EXPECT_EQ(font.list_of_used_glyphs(), std::vector<uint16_t>{3});
  std::vector<uint8_t> first = font.PackFont();
  EXPECT_TRUE(font.list_of_used_glyphs().empty());
  EXPECT_THROW(font.PackFont(), TrueTypeError);
  font.PrepareFont(TrueTypeCollection::SkipList());
  font.AddCharacterToKeepList(3);
  EXPECT_EQ(font.PackFont(), first);
}

// Installed fonts, subset for the certificate's text, read back by fontTools.
TEST(TrueTypeSubsetTest, RealFontsSubsetAndReadBack) {
  ASSERT_TRUE(HaveFontTools()) << "python3-fonttools is installed by scripts/setup.sh";
  const std::vector<std::filesystem::path> fonts = {
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf"};
  for (const auto& path : fonts) {
    if (!std::filesystem::exists(path)) continue;
    std::vector<uint8_t> data = test::ReadBytes(path);
    // A spread of glyphs, composites among them in both fonts (accented letters).
    std::vector<uint16_t> glyphs = {3, 36, 43, 44, 50, 51, 54, 55, 68, 72, 85, 88, 100, 140, 141, 180, 190, 250, 300};
    std::string used = "used:";
    for (uint16_t g : glyphs) used += std::to_string(g) + ",";
    std::vector<uint8_t> packed = Pack(data, glyphs, u"whatever");
    EXPECT_LT(packed.size(), data.size()) << path;
    EXPECT_PRED1(IsOk, CheckWithFontTools(path, packed, used)) << path;
  }
}

}  // namespace
}  // namespace kx::pdf::truetype
