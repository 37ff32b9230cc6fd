// Hostile and damaged fonts: each one must end in a TrueTypeError that says
// what is wrong, never in a read or write outside the data.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdf/truetype/truetype_collection.h"
#include "tests/pdf/truetype/truetype_fixture_util.h"

namespace kx::pdf::truetype {
namespace {

using ::testing::HasSubstr;

using test::ErrorOf;
using test::FindRecord;
using test::GetU16;
using test::GetU32;
using test::LoadFixture;
using test::SetU16;
using test::SetU32;
using test::TableOffset;
using test::WarningRecorder;

// Packs glyphs 3, 30, 32 and 36 of the data; returns the error message, or
// "(packed)".
std::string PackError(const std::vector<uint8_t>& data) {
  // ErrorOf returns "(packed)" when nothing is thrown. The temporary WarningRecorder may die
  // first, because its callback holds a shared pointer to the list.
  return ErrorOf(
      [&] {
        TrueTypeCollection collection(WarningRecorder().Callback());
        collection.Initialize(data);
        collection.PackFont(u"KX Test", false, false, {3, 30, 32, 36});
      },
      "(packed)");
}

// An empty message means the exact text is not fixed; the loop below then checks only for the
// phrase "start at the same offset".
struct DamageCase {
  std::string name;
  std::function<void(std::vector<uint8_t>&)> damage;
  std::string message;
};

TEST(TrueTypeDamagedTest, EachDamageIsNamed) {
  const std::vector<DamageCase> cases = {
      {"glyf past the end", [](auto& f) { SetU32(f, FindRecord(f, "glyf") + 8, static_cast<uint32_t>(f.size())); },
       "Table 'glyf' lies outside the font data"},
      {"glyf length past the end", [](auto& f) { SetU32(f, FindRecord(f, "glyf") + 12, 0xFFFFFFF0u); },
       "Table 'glyf' lies outside the font data"},
      {"huge numTables", [](auto& f) { SetU16(f, 4, 0xFFFF); },
       "The font's table directory lies outside the font data"},
      {"head too short", [](auto& f) { SetU32(f, FindRecord(f, "head") + 12, 40); },
       "Table 'head' is damaged: the 54-byte header lies outside the table"},
      {"hhea too short", [](auto& f) { SetU32(f, FindRecord(f, "hhea") + 12, 20); },
       "Table 'hhea' is damaged: the 36-byte header lies outside the table"},
      {"maxp too short", [](auto& f) { SetU32(f, FindRecord(f, "maxp") + 12, 4); },
       "Table 'maxp' is damaged: numGlyphs lies outside the table"},
      {"bad loca format", [](auto& f) { SetU16(f, TableOffset(f, "head") + 50, 2); },
       "Unsupported Index to Location format"},
      {"huge numberOfHMetrics", [](auto& f) { SetU16(f, TableOffset(f, "hhea") + 34, 0xFFFF); },
       "Table 'hmtx' is damaged: the numberOfHMetrics metrics lies outside the table"},
      {"huge name count", [](auto& f) { SetU16(f, TableOffset(f, "name") + 2, 0xFFFF); },
       "Table 'name' is damaged: the name records lies outside the table"},
      {"name string past the table", [](auto& f) { SetU16(f, TableOffset(f, "name") + 4, 0xFFF0); },
       "Table 'name' is damaged: a name string lies outside the table"},
      {"huge cmap count", [](auto& f) { SetU16(f, TableOffset(f, "cmap") + 2, 0xFFFF); },
       "Table 'cmap' is damaged: the encoding records lies outside the table"},
      {"cmap subtable past the table",
       [](auto& f) {
         // Each cmap encoding record is 8 bytes and follows the 4-byte header; its offset field is
         // 4 bytes into the record, so record i's offset sits at cmap + 4 + 8i + 4.
         uint32_t cmap = TableOffset(f, "cmap");
         for (uint32_t i = 0; i < GetU16(f, cmap + 2); ++i) SetU32(f, cmap + 4 + 8 * i + 4, 0x7FFFFFF0);
       },
       "Table 'cmap' is damaged: a subtable's format lies outside the table"},
      {"glyph past glyf",
       [](auto& f) { SetU16(f, TableOffset(f, "loca") + 2 * 37, 0xFFFF); },
       "Glyph data at offset 1140 lies outside the 'glyf' table"},
      {"decreasing loca", [](auto& f) { SetU16(f, TableOffset(f, "loca") + 2 * 4, 0); },
       "Table 'loca' is damaged: the entries of glyph 3 decrease"},
      {"composite running past its end",
       [](auto& f) {
         // Glyph 30's last component claims another one after it.
         uint32_t at = TableOffset(f, "glyf") + 2 * GetU16(f, TableOffset(f, "loca") + 2 * 30) + 10;
         // The first component's flags follow the 10-byte glyph header. Stepping past its flags
         // and glyph index (4 bytes) and its two arguments (4 bytes when bit 0 marks them as
         // words, else 2) reaches the flags of the next record.
         uint16_t flags = GetU16(f, at);
         at += 4 + ((flags & 1) ? 4 : 2);
         // Bit 0x0020 is MORE_COMPONENTS, so the reader expects a record that is not there.
         SetU16(f, at, GetU16(f, at) | 0x0020);
       },
       "Table 'glyf' is damaged: a component record lies outside the table"},
      {"two tables at one offset",
       [](auto& f) { SetU32(f, FindRecord(f, "kern") + 8, TableOffset(f, "GSUB")); }, ""},
      {"hhea off a multiple of 4", [](auto& f) { SetU32(f, FindRecord(f, "hhea") + 12, 38); }, "Align error"},
      {"tables overlapping everything",
       [](auto& f) {
         // Every directory record gets offset 4i and length size − 64. Each table fits on its own,
         // but n tables add up to n × (size − 64), which is more than the data.
         for (uint32_t i = 0; i < GetU16(f, 4); ++i) {
           SetU32(f, 12 + 16 * i + 8, 4 * i);
           SetU32(f, 12 + 16 * i + 12, static_cast<uint32_t>(f.size()) - 64);
         }
       },
       "The font's tables overlap: together they are larger than the font data"},
  };
  // Each case damages a fresh copy, so no damage carries over into the next case.
  for (const DamageCase& c : cases) {
    std::vector<uint8_t> data = LoadFixture("simple.ttf");
    c.damage(data);
    std::string message = PackError(data);
    if (c.message.empty()) {
      EXPECT_NE(message, "(packed)") << c.name;
      EXPECT_THAT(message, HasSubstr("start at the same offset")) << c.name << ": " << message;
    } else {
      EXPECT_EQ(message, c.message) << c.name;
    }
  }
}

// Each prefix of the fixture is tried, from 0 bytes up to one byte short of the whole. ErrorOf
// catches only TrueTypeError, so any other exception fails the test.
TEST(TrueTypeDamagedTest, EveryTruncationFailsCleanlyOrPacks) {
  const std::vector<uint8_t> whole = LoadFixture("simple.ttf");
  // Everything up to the end of 'post' (the last table that is kept; GSUB and
  // DSIG follow) is needed.
  const uint32_t needed = TableOffset(whole, "post") + GetU32(whole, FindRecord(whole, "post") + 12);
  for (size_t size = 0; size < whole.size(); ++size) {
    std::vector<uint8_t> data(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    std::string message = PackError(data);
    // A prefix of at least `needed` bytes may either pack or fail; only the shorter ones must
    // fail.
    if (size < needed) {
      EXPECT_NE(message, "(packed)") << size;
    }
  }
}

// Short 'loca' entries hold offsets halved, so each is doubled. Entry g sits at loca + 2g: glyph
// 30 at +60 and glyph 32 at +64.
TEST(TrueTypeDamagedTest, CompositeLoopsEnd) {
  std::vector<uint8_t> data = LoadFixture("simple.ttf");
  uint32_t glyf = TableOffset(data, "glyf");
  uint32_t loca = TableOffset(data, "loca");
  // 30 made of itself and 32; 32 made of 30.
  uint32_t g30 = glyf + 2 * GetU16(data, loca + 60);
  uint32_t g32 = glyf + 2 * GetU16(data, loca + 64);
  // The first component's glyph index follows its 2-byte flags after the 10-byte header; pointing
  // it at 30 makes glyph 30 contain itself.
  SetU16(data, g30 + 12, 30);
  uint16_t flags = GetU16(data, g30 + 10);
  // Skipping the first record (4 bytes plus 4 or 2 bytes of arguments) and the next flags lands on
  // the second component's glyph index.
  SetU16(data, g30 + 10 + 4 + ((flags & 1) ? 4 : 2) + 2, 32);
  SetU16(data, g32 + 12, 30);
  TrueTypeCollection collection(WarningRecorder().Callback());
  collection.Initialize(data);
  // Only glyph 30 is asked for; the cycle through 30 and 32 must not keep packing from looping
  // forever.
  std::vector<uint8_t> packed = collection.PackFont(u"", false, false, {30});
  TrueTypeCollection reread(WarningRecorder().Callback());
  reread.Initialize(packed);
  TrueTypeFont& font = *reread.fonts_collection()[0];
  font.PrepareFont();
  uint32_t offset = 0;
  // Both glyphs in the cycle keep their data, while glyph 2, which nothing names, is written
  // empty.
  EXPECT_GT(font.index_to_location()->GetGlyph(30, *font.font_header(), &offset), 0);
  EXPECT_GT(font.index_to_location()->GetGlyph(32, *font.font_header(), &offset), 0);
  EXPECT_EQ(font.index_to_location()->GetGlyph(2, *font.font_header(), &offset), 0);
}

TEST(TrueTypeDamagedTest, GlyphsWithoutLocaEntriesAreNotKept) {
  // numGlyphs says 45 but 'loca' holds entries for 40 glyphs; glyph 30 names
  // glyph 43 as a component.
  std::vector<uint8_t> data = LoadFixture("simple.ttf");
  // numGlyphs sits 4 bytes into 'maxp'.
  SetU16(data, TableOffset(data, "maxp") + 4, 45);
  uint32_t g30 = TableOffset(data, "glyf") + 2 * GetU16(data, TableOffset(data, "loca") + 60);
  // This makes glyph 30's first component name glyph 43, which has no 'loca' entry.
  SetU16(data, g30 + 12, 43);
  TrueTypeCollection collection(WarningRecorder().Callback());
  collection.Initialize(data);
  std::vector<uint8_t> packed = collection.PackFont(u"", false, false, {30, 42, 44});
  // 82 bytes are 41 short entries, that is 40 glyphs plus the closing entry, so the glyphs beyond
  // 'loca' (42, 43 and 44) add none.
  EXPECT_EQ(test::TableBytes(packed, "loca").size(), 82u);
  // The closing entry, at byte 80, holds the 'glyf' length halved, as short entries require.
  EXPECT_EQ(GetU16(packed, TableOffset(packed, "loca") + 80), test::TableLength(packed, "glyf") / 2);
}

// A collection header holds its font offsets from byte 12 on, 4 bytes each, so 12 + 4·3 is the
// fourth font's offset.
TEST(TrueTypeDamagedTest, CollectionFontsOutsideTheData) {
  std::vector<uint8_t> data = LoadFixture("collection.ttc");
  // Four bytes before the end leave no room for the offset table.
  SetU32(data, 12 + 4 * 3, static_cast<uint32_t>(data.size()) - 4);
  EXPECT_EQ(PackError(data), "The font's offset table lies outside the font data");
  // An offset this near 2^32 tests that the range check does not wrap around when the table's size
  // is added.
  SetU32(data, 12 + 4 * 3, 0xFFFFFFF0u);
  EXPECT_EQ(PackError(data), "The font's offset table lies outside the font data");
}

TEST(TrueTypeDamagedTest, ShortOS2AtTheVeryEndIsNotReadPast) {
  // An OS/2 table of 78 bytes (version 0) that ends the data: read as 96 with
  // zeros past the end, written as the 78 bytes of its version.
  std::vector<uint8_t> data = LoadFixture("minimal.ttf");
  uint32_t os2 = TableOffset(data, "OS/2");
  std::vector<uint8_t> table(data.begin() + os2, data.begin() + os2 + 78);
  // The record now points at the old end of the data, where the copy is appended next.
  SetU32(data, FindRecord(data, "OS/2") + 8, static_cast<uint32_t>(data.size()));
  SetU32(data, FindRecord(data, "OS/2") + 12, 78);
  data.insert(data.end(), table.begin(), table.end());
  // The version field is the first 2 bytes of the appended copy.
  SetU16(data, data.size() - 78, 0);  // version 0
  TrueTypeCollection collection(WarningRecorder().Callback());
  collection.Initialize(data);
  std::vector<uint8_t> packed = collection.PackFont(u"", false, false, {3});
  uint32_t packed_os2 = TableOffset(packed, "OS/2");
  ASSERT_EQ(test::TableLength(packed, "OS/2"), 78u);
  // The comparison starts at byte 2 because the saved copy still holds the old version while the
  // data now says 0.
  EXPECT_TRUE(std::equal(table.begin() + 2, table.end(), packed.begin() + packed_os2 + 2));
  // Bytes 78 and 79 fill the table out to a multiple of 4 and must be zero; nothing may be read
  // past the end of the data.
  for (uint32_t i = 78; i < 80; ++i) EXPECT_EQ(packed[packed_os2 + i], 0) << i;
}

}  // namespace
}  // namespace kx::pdf::truetype
