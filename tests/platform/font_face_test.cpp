/*
 * Tests how FontFace resolves a family and style request to a font file, caches the result and
 * fills in its metrics, and how it reports failures as FontError. Open caches per request as
 * asked, so equal requests return the same shared pointer, even from several threads. Metrics are
 * compared with an independent reading of the same file, and with fixed Arial-compatible figures
 * at em 1000. Bitmap faces take their outline metrics from the Arial face of the same weight
 * through MetricsOrFallback. The rounding rule of ScaleToEm1000 and the UTF-16 to UTF-8 conversion
 * of family names are checked on their own.
 */
#include "platform/font_face.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/font_metrics.h"
#include "tests/platform/font_reference.h"
#include "tests/support/case_name.h"
#include "tests/support/test_support.h"

namespace kx::platform {
namespace {

// Only the file name is compared, so the tests do not depend on the folder the fonts are installed
// in.
std::string FileName(const FontFace& face) { return std::filesystem::path(face.file_path()).filename().string(); }

struct StyleCase {
  bool bold;
  bool italic;
  const char* file;
  int weight;
  int italic_angle;
};

TEST(FontFaceTest, ArialResolvesToLiberationSansInEachStyle) {
  const StyleCase cases[] = {
      {false, false, "LiberationSans-Regular.ttf", 400, 0},
      {true, false, "LiberationSans-Bold.ttf", 700, 0},
      {false, true, "LiberationSans-Italic.ttf", 400, -120},
      {true, true, "LiberationSans-BoldItalic.ttf", 700, -120},
  };
  // Four distinct paths show that no style collapsed onto another style's file.
  std::set<std::string> paths;
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.file);
    auto face = FontFace::Open({u"Arial", c.bold, c.italic});
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(FileName(*face), c.file);
    EXPECT_EQ(face->request(), (FontRequest{u"Arial", c.bold, c.italic}));
    EXPECT_EQ(face->resolved_family(), "Liberation Sans");
    // Index 0 because each of these files holds a single face.
    EXPECT_EQ(face->face_index(), 0);
    EXPECT_TRUE(face->is_outline());
    EXPECT_EQ(face->metrics().weight, c.weight);
    EXPECT_EQ(face->metrics().italic_angle, c.italic_angle);
    paths.insert(face->file_path());
  }
  EXPECT_EQ(paths.size(), 4u);
}

TEST(FontFaceTest, OpenIsCachedPerFamilyAndStyle) {
  auto first = FontFace::Open({u"Arial", true, false});
  EXPECT_EQ(FontFace::Open({u"Arial", true, false}), first);
  EXPECT_NE(FontFace::Open({u"Arial", false, false}), first);
  // The cache keys on the name as asked: another name for the same file is another face.
  auto other_name = FontFace::Open({u"Liberation Sans", true, false});
  // Open here returns a new object even though the file and the path are the same as for the Arial
  // request.
  EXPECT_NE(other_name, first);
  EXPECT_EQ(other_name->file_path(), first->file_path());
  EXPECT_EQ(other_name->request().family, u"Liberation Sans");
}

TEST(FontFaceTest, OpenFromManyThreadsGivesOneFace) {
  const FontRequest request{u"DejaVu Serif", false, true};
  std::vector<std::shared_ptr<FontFace>> faces(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // Eight threads race on one request; equal pointers below show that concurrent first opens
    // still yield a single face object.
    threads.emplace_back([&faces, &request, i] { faces[i] = FontFace::Open(request); });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& face : faces) EXPECT_EQ(face, faces[0]);
  EXPECT_EQ(FileName(*faces[0]), "DejaVuSerif-Italic.ttf");
}

TEST(FontFaceTest, MetricsMatchFontToolsReading) {
  for (bool bold : {false, true}) {
    for (bool italic : {false, true}) {
      auto face = FontFace::Open({u"Arial", bold, italic});
      SCOPED_TRACE(face->file_path());
      // The reference reading also looks up the glyphs for 'A' and 'V', whose advances are checked
      // at the end of the loop.
      const test::FontReference ref = test::ReadFontReference(face->file_path(), {U'A', U'V'});
      const OutlineMetrics& m = face->metrics();
      EXPECT_EQ(m.bbox_left, ref.at("bbox_left"));
      EXPECT_EQ(m.bbox_bottom, ref.at("bbox_bottom"));
      EXPECT_EQ(m.bbox_right, ref.at("bbox_right"));
      EXPECT_EQ(m.bbox_top, ref.at("bbox_top"));
      EXPECT_EQ(m.italic_angle, ref.at("italic_angle"));
      EXPECT_EQ(m.ascent, ref.at("ascent"));
      EXPECT_EQ(m.descent, ref.at("descent"));
      EXPECT_EQ(m.cell_height, ref.at("cell_height"));
      EXPECT_EQ(m.internal_leading, ref.at("internal_leading"));
      EXPECT_EQ(m.weight, ref.at("weight"));
      EXPECT_EQ(m.avg_char_width, ref.at("avg_char_width"));
      EXPECT_EQ(m.max_char_width, ref.at("max_char_width"));
      EXPECT_EQ(m.default_char, ref.at("default_char"));
      EXPECT_EQ(face->glyph_count(), ref.at("glyph_count"));
      for (char32_t c : {U'A', U'V'}) {
        const test::GlyphReference g = ref.glyph(c);
        // GlyphAdvance takes a 16-bit glyph id, so the reference id is narrowed to match.
        EXPECT_EQ(face->GlyphAdvance(static_cast<std::uint16_t>(g.glyph)), g.advance);
      }
    }
  }
}

TEST(FontFaceTest, RegularArialMetricsAreArialCompatible) {
  // Liberation Sans is metric-compatible with Arial: these are Arial's figures
  // at em 1000, so text laid out here measures as it would with Arial.
  const OutlineMetrics& m = FontFace::Open({u"Arial"})->metrics();
  EXPECT_EQ(m.ascent, 728);
  EXPECT_EQ(m.descent, -210);
  EXPECT_EQ(m.cell_height, 905 + 212);
  EXPECT_EQ(m.internal_leading, 117);
  // Only the average width differs: Liberation averages over all its glyphs
  // (OS/2 version 3 and later), Arial's 441 over the Latin lower case.
  EXPECT_EQ(m.avg_char_width, 580);
  EXPECT_EQ(m.weight, 400);
  EXPECT_EQ(m.default_char, 0x1F);
}

TEST(FontFaceTest, FileDataIsTheWholeFile) {
  auto face = FontFace::Open({u"Arial"});
  const std::vector<std::uint8_t> data = face->FileData();
  const std::string expected = test::ReadFile(face->file_path());
  ASSERT_EQ(data.size(), expected.size());
  // The bytes are compared through a cast because char may be signed, which would make bytes of
  // 0x80 and above differ from the uint8_t values.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), expected.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
  // An sfnt with TrueType outlines starts with version 1.0.
  ASSERT_GE(data.size(), 4u);
  EXPECT_EQ(data[0], 0x00);
  EXPECT_EQ(data[1], 0x01);
  EXPECT_EQ(data[2], 0x00);
  EXPECT_EQ(data[3], 0x00);
}

TEST(FontFaceTest, UnknownFamilyFallsBackToARealFace) {
  auto face = FontFace::Open({u"No Such Family Qzx", true, false});
  EXPECT_EQ(face->request().family, u"No Such Family Qzx");
  EXPECT_TRUE(face->is_outline());
  EXPECT_TRUE(std::filesystem::is_regular_file(face->file_path()));
  // 700 shows that the bold part of the request is still honoured by the substitute face; a cell
  // height over 1000 means ascent plus descent exceed the em.
  EXPECT_EQ(face->metrics().weight, 700);
  EXPECT_GT(face->metrics().cell_height, 1000);
}

TEST(FontFaceTest, FilesThatAreNotFontsThrowFontError) {
  const std::string liberation = FontFace::Open({u"Arial"})->file_path();
  struct BadCase {
    std::string path;
    int index;
  };
  // Unreadable contents, a missing file and face indexes that do not exist in a single-face file
  // all produce the same message, naming the path.
  const BadCase cases[] = {
      {test::Fixture("platform/not_a_font.ttf").string(), 0},
      {test::Fixture("platform/no_such_file.ttf").string(), 0},
      {liberation, 3},   // a single font has no face 3
      {liberation, -1},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.path + " #" + std::to_string(c.index));
    try {
      FontFace::OpenFile({u"Broken"}, c.path, c.index);
      // Reached only when OpenFile returns normally, which counts as a failure here.
      ADD_FAILURE() << "no FontError";
    } catch (const FontError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read the font file \"" + c.path + "\"");
    }
  }
}

TEST(FontFaceTest, FileDataOfAVanishedFileThrows) {
  test::TempDir dir;
  const auto copy = dir / "copy.ttf";
  std::filesystem::copy_file(FontFace::Open({u"Arial"})->file_path(), copy);
  auto face = FontFace::OpenFile({u"Arial"}, copy.string());
  EXPECT_FALSE(face->FileData().empty());
  std::filesystem::remove(copy);
  // The face opened before the file was removed, so the throw shows that FileData reads the file
  // when it is called.
  EXPECT_THROW(face->FileData(), FontError);
}

TEST(FontFaceTest, BitmapFaceTakesArialMetrics) {
  for (bool bold : {false, true}) {
    auto face = FontFace::OpenFile({u"Tiny Bitmap", bold, false},
                                   test::Fixture("platform/tiny_bitmap.bdf").string());
    EXPECT_FALSE(face->is_outline());
    EXPECT_EQ(face->resolved_family(), "Tiny Bitmap");
    const OutlineMetrics& m = face->metrics();
    const OutlineMetrics& arial = FontFace::Open({u"Arial", bold, false})->metrics();
    EXPECT_EQ(m.cell_height, arial.cell_height);
    EXPECT_EQ(m.ascent, arial.ascent);
    EXPECT_EQ(m.weight, arial.weight);
    EXPECT_EQ(m.bbox_right, arial.bbox_right);
    EXPECT_EQ(m.avg_char_width, arial.avg_char_width);
    // Its own glyphs still measure as the bitmap font: 4 and 5 pixels at 8 ppem.
    EXPECT_EQ(face->GlyphAdvance(2), 500);
    EXPECT_EQ(face->GlyphAdvance(3), 625);
    EXPECT_EQ(face->GlyphAdvance(999), 0);
  }
}

TEST(FontMetricsTest, NoMetricsAnywhereIsAFontError) {
  const FontRequest request{u"Pixel Font"};
  try {
    // MetricsOrFallback uses the face's own metrics if there are any, else calls the fallback;
    // when both are empty it throws FontError naming the requested family.
    MetricsOrFallback(std::nullopt, request, [] { return std::optional<OutlineMetrics>(); });
    ADD_FAILURE() << "no FontError";
  } catch (const FontError& e) {
    EXPECT_STREQ(e.what(), "No outline metrics for the font \"Pixel Font\", nor for Arial");
  }
  OutlineMetrics own;
  own.weight = 123;
  bool asked = false;
  EXPECT_EQ(MetricsOrFallback(own, request, [&asked] { asked = true; return std::optional<OutlineMetrics>(); }).weight,
            123);
  // With own metrics present, the fallback must not even be called.
  EXPECT_FALSE(asked);
  OutlineMetrics other;
  other.weight = 456;
  EXPECT_EQ(MetricsOrFallback(std::nullopt, request, [&other] { return std::optional<OutlineMetrics>(other); }).weight,
            456);
}

struct ScaleCase {
  const char* name;
  long value, upem;
  int expected;
};

class ScaleToEm1000Test : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToEm1000Test, RoundsHalvesAwayFromZero) {
  const ScaleCase& c = GetParam();
  // Scales value/upem to em 1000. For example 1491 * 1000 / 2048 is about 728.03, giving 728;
  // exact halves such as 0.5, 1.5 and 4095937.5 round away from zero, to 1, 2 and 4095938, and
  // -1.5 goes to -2.
  EXPECT_EQ(ScaleToEm1000(c.value, c.upem), c.expected) << c.value << "/" << c.upem;
}

INSTANTIATE_TEST_SUITE_P(
    FontMetrics, ScaleToEm1000Test,
    ::testing::Values(ScaleCase{"Advance", 1491, 2048, 728}, ScaleCase{"Negative", -431, 2048, -210},
                      ScaleCase{"HalfEm", 1024, 2048, 500}, ScaleCase{"HalfUp", 1, 2000, 1},  // 0.5 -> 1
                      ScaleCase{"NegativeHalf", -1, 2000, -1}, ScaleCase{"OneAndAHalf", 3, 2000, 2},
                      ScaleCase{"NegativeOneAndAHalf", -3, 2000, -2}, ScaleCase{"SameEm", 1000, 1000, 1000},
                      ScaleCase{"WholeEm", 2048, 2048, 1000}, ScaleCase{"Zero", 0, 2048, 0},
                      ScaleCase{"Large", 65535, 16, 4095938}),
    kx::test::CaseName());

TEST(FontMetricsTest, Utf8OfFamilyNames) {
  EXPECT_EQ(ToUtf8(u"Arial"), "Arial");
  EXPECT_EQ(ToUtf8(u"\uFF2D\uFF33 \u30B4"), "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4");
  EXPECT_EQ(ToUtf8(u"\U0001D400"), "\xF0\x9D\x90\x80");
  // A lone surrogate unit with nothing after it still becomes a fixed three-byte sequence, rather
  // than no output or an exception.
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(u"\u00E9"), "\xC3\xA9");
}

}  // namespace
}  // namespace kx::platform
