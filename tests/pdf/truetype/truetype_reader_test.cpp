/*
 * These tests cover the reading side of the TrueType code: Initialize tells a single font from a
 * ttcf collection and refuses other data. PrepareFont then loads each font's tables, names a
 * missing required one and applies the font's checksum policy. Most tests load a fixture, patch
 * directory or table bytes with SetU16, SetU32 or a tag rename, then call Initialize, take a
 * TrueTypeFont from fonts_collection and call PrepareFont. Warnings reach a WarningRecorder
 * through the collection's callback, and ErrorOf turns a thrown error into its message. The last
 * tests cover name lookup, the Windows-1252 round trip, direct composite components and the table
 * checksum.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/truetype/code_page_round_trip.h"
#include "pdf/truetype/font_bytes.h"
#include "pdf/truetype/truetype_collection.h"
#include "tests/pdf/truetype/truetype_fixture_util.h"

namespace kx::pdf::truetype {
namespace {

using test::ErrorOf;
using test::FindRecord;
using test::GetU16;
using test::GetU32;
using test::LoadFixture;
using test::SetU16;
using test::SetU32;
using test::TableOffset;
using test::WarningRecorder;

// A plain sfnt becomes one font at selector offset 0. A collection built without a callback gives
// it the kWarn checksum action.
TEST(TrueTypeReaderTest, SingleFontGivesOneFont) {
  TrueTypeCollection collection;
  collection.Initialize(LoadFixture("simple.ttf"));
  ASSERT_EQ(collection.fonts_collection().size(), 1u);
  EXPECT_EQ(collection.fonts_collection()[0]->selector_offset(), 0u);
  EXPECT_EQ(collection.fonts_collection()[0]->checksum_action(), ChecksumFaultAction::kWarn);
}

// A ttcf header is the tag, the version, numFonts, and then one 32-bit font offset per font from
// byte 12. Versions 1.0 and 2.0 are both read, and fonts come out in offset-list order.
TEST(TrueTypeReaderTest, CollectionGivesItsFontsInOrder) {
  std::vector<uint8_t> data = LoadFixture("collection.ttc");
  for (uint32_t version : {0x00010000u, 0x00020000u}) {
    // The version is patched in place, so both passes read the same offsets and faces.
    SetU32(data, 4, version);
    TrueTypeCollection collection;
    collection.Initialize(data);
    ASSERT_EQ(collection.fonts_collection().size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(collection.fonts_collection()[i]->selector_offset(), GetU32(data, 12 + 4 * i));
    }
    std::vector<std::u16string> names;
    for (const auto& font : collection.fonts_collection()) {
      font->PrepareFont(TrueTypeCollection::SkipList());
      names.push_back(font->name_table()->GetNameString(4));
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Arial", u"Arial Bold", u"Arial Bold Italic", u"Arial Italic"}));
  }
}

TEST(TrueTypeReaderTest, InitializeRejectsOtherData) {
  std::vector<uint8_t> collection_v3 = LoadFixture("collection.ttc");
  // Only versions 1.0 and 2.0 are read; 3.0 gets its own message.
  SetU32(collection_v3, 4, 0x00030000);
  std::vector<uint8_t> otto = LoadFixture("simple.ttf");
  // The OTTO tag marks an OpenType font with CFF outlines, which is refused with the general
  // format error.
  otto[0] = 'O', otto[1] = 'T', otto[2] = 'T', otto[3] = 'O';
  struct Case {
    std::vector<uint8_t> data;
    std::string message;
  };
  // In the ttcf cases, six bytes fall short of the 12-byte header. The 16-byte case claims 2
  // fonts, whose offsets would need bytes 12 to 20. 0xFFFFFFFF fonts are refused by their count,
  // whose value appears in the message.
  std::vector<Case> cases = {
      {otto, "TrueType font format error"},
      {collection_v3, "Unknown font collection version"},
      {{0x00, 0x01, 0x00}, "TrueType font format error"},
      {{}, "TrueType font format error"},
      {{'t', 't', 'c', 'f', 0, 1}, "The font collection header lies outside the font data"},
      {{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 12},
       "The font collection's offset list lies outside the font data"},
      {{'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "Font collection of 4294967295 fonts is too large"},
  };
  for (const Case& c : cases) {
    TrueTypeCollection collection;
    EXPECT_EQ(ErrorOf([&] { collection.Initialize(c.data); }), c.message);
  }
}

// PrepareFont with the skip list loads every other table. It also zeroes head's checkSumAdjustment
// in the collection's data, while the parsed header keeps the value it read.
TEST(TrueTypeReaderTest, PrepareFontLoadsTablesAndZeroesTheAdjustment) {
  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  std::vector<uint8_t> source = LoadFixture("simple.ttf");
  collection.Initialize(source);
  TrueTypeFont& font = *collection.fonts_collection()[0];
  font.PrepareFont(TrueTypeCollection::SkipList());
  EXPECT_TRUE(recorder.warnings().empty());
  EXPECT_EQ(font.dir().sfntversion, 0x00010000u);
  EXPECT_EQ(font.dir().num_tables, 13u);  // 15 in the file, DSIG and hdmx skipped
  EXPECT_EQ(font.list_of_tables().count(MakeTag("DSIG")), 0u);
  EXPECT_EQ(font.list_of_tables().count(MakeTag("hdmx")), 0u);
  EXPECT_EQ(font.profile()->num_glyphs(), 40);
  EXPECT_EQ(font.font_header()->font_header().magic_number, 0x5F0F3CF5u);
  EXPECT_EQ(font.font_header()->font_header().index_to_loc_format, 0);
  // The parsed header holds the value read before the buffer was zeroed.
  EXPECT_NE(font.font_header()->font_header().check_sum_adjustment, 0u);
  uint32_t head = TableOffset(source, "head");
  // collection.data() is copied into a vector so the byte helper can read the adjustment at head +
  // 8 in the collection's buffer.
  EXPECT_EQ(GetU32(std::vector<uint8_t>(collection.data().begin(), collection.data().end()), head + 8), 0u);
  EXPECT_EQ(font.windows_metrix()->win_metrix().us_weight_class, 400);
  EXPECT_EQ(std::string(font.windows_metrix()->win_metrix().ach_vend_id.begin(),
                        font.windows_metrix()->win_metrix().ach_vend_id.end()),
            "KXTT");
  EXPECT_EQ(font.postscript()->version(), 0x00020000u);
  ASSERT_NE(font.horizontal_metrix_table(), nullptr);
  // There are 40 entries, one per glyph of this fixture.
  EXPECT_EQ(font.horizontal_metrix_table()->metrix_table().size(), 40u);
  EXPECT_EQ(font.horizontal_metrix_table()->metrix_table()[3].advance_width, 503);
  ASSERT_NE(font.kerning_table(), nullptr);
  EXPECT_EQ(font.kerning_table()->number_of_subtables(), 1);
  ASSERT_NE(font.gsub_table(), nullptr);
  EXPECT_EQ(font.gsub_table()->header().version, 0x00010000u);
  // loca has numGlyphs + 1 entries, the last marking the end of the final glyph: 40 + 1 = 41.
  EXPECT_EQ(font.index_to_location()->entries().size(), 41u);
  EXPECT_TRUE(font.cmap_table()->has_format4());
  EXPECT_GT(font.cmap_table()->segment_count(), 1);
  EXPECT_EQ(font.cmap_table()->end_count().back(), 0xFFFF);
}

// Each optional table that minimal.ttf's prepare leaves unloaded reads as null, and PrepareFont
// does not throw, while glyf is still loaded.
TEST(TrueTypeReaderTest, OptionalTablesMayBeMissing) {
  TrueTypeCollection collection;
  collection.Initialize(LoadFixture("minimal.ttf"));
  TrueTypeFont& font = *collection.fonts_collection()[0];
  font.PrepareFont();
  EXPECT_EQ(font.postscript(), nullptr);
  EXPECT_EQ(font.kerning_table(), nullptr);
  EXPECT_EQ(font.gsub_table(), nullptr);
  EXPECT_EQ(font.preprogram_table(), nullptr);
  EXPECT_EQ(font.horizontal_metrix_table(), nullptr);
  EXPECT_NE(font.glyph_table(), nullptr);
}

// Each required tag is made unknown in turn, and PrepareFont's message must name the table exactly
// as each message spells it.
TEST(TrueTypeReaderTest, MissingRequiredTableNamesIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"head", "FontHeader not found."},        {"maxp", "MaximuProfile not found."},
      {"hhea", "HorizontalHeader not found."},  {"OS/2", "OS2WindowsMetrics table not found."},
      {"loca", "IndexToLocation not found."},   {"cmap", "CMAP not found."},
      {"name", "Name not found."},              {"glyf", "Glyphs not found."},
  };
  for (const auto& [tag, message] : cases) {
    std::vector<uint8_t> data = LoadFixture("minimal.ttf");
    data[FindRecord(data, tag) + 3] = '#';  // the tag becomes one nobody knows
    TrueTypeCollection collection;
    collection.Initialize(data);
    EXPECT_EQ(ErrorOf([&] { collection.fonts_collection()[0]->PrepareFont(); }), message) << tag;
  }
}

// Format 0 comes from its own fixture. Formats 2, 6 and 12 are written over the format word of
// every platform 3 subtable of simple.ttf.
TEST(TrueTypeReaderTest, CmapSubtablesOfPlatform3Encoding1) {
  {
    TrueTypeCollection collection;
    collection.Initialize(LoadFixture("cmap_format0.ttf"));
    EXPECT_EQ(ErrorOf([&] { collection.fonts_collection()[0]->PrepareFont(); }),
              "TO DO: ByteEncoding cmap format not implemented");
  }
  // Formats 2 and 6 are refused the same way; format 12 is passed over.
  for (auto [format, message] : std::vector<std::pair<uint16_t, std::string>>{
           {2, "TO DO: HighByteMapping cmap format not implemented"},
           {6, "TO DO: TrimmedTable cmap format not implemented"},
           {12, "(no error)"}}) {
    std::vector<uint8_t> data = LoadFixture("simple.ttf");
    uint32_t cmap = TableOffset(data, "cmap");
    for (uint32_t i = 0; i < GetU16(data, cmap + 2); ++i) {
      size_t record = cmap + 4 + 8 * i;
      // The format is the first word of the subtable, found at cmap plus the record's offset.
      if (GetU16(data, record) == 3) SetU16(data, cmap + GetU32(data, record + 4), format);
    }
    TrueTypeCollection collection(WarningRecorder().Callback());
    collection.Initialize(data);
    // Formats 2 and 6 throw with their TO DO message, while format 12 prepares without error.
    EXPECT_EQ(ErrorOf([&] { collection.fonts_collection()[0]->PrepareFont(); }), message);
  }
  // Without a Windows Unicode subtable the font loads without cmap data.
  std::vector<uint8_t> data = LoadFixture("simple.ttf");
  uint32_t cmap = TableOffset(data, "cmap");
  for (uint32_t i = 0; i < GetU16(data, cmap + 2); ++i) {
    // Encoding ID 10 replaces each platform 3 encoding, so no platform 3, encoding 1 record
    // remains; cmap still loads, but without format 4 data.
    if (GetU16(data, cmap + 4 + 8 * i) == 3) SetU16(data, cmap + 4 + 8 * i + 2, 10);
  }
  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  collection.Initialize(data);
  collection.fonts_collection()[0]->PrepareFont();
  EXPECT_FALSE(collection.fonts_collection()[0]->cmap_table()->has_format4());
}

// A checksum one too high warns under the default kWarn, throws the same text under
// kThrowException, and produces no warning under kIgnoreChecksum.
TEST(TrueTypeReaderTest, WrongChecksumWarnsAndGoesOn) {
  std::vector<uint8_t> data = LoadFixture("simple.ttf");
  size_t record = FindRecord(data, "name");
  uint32_t good = GetU32(data, record + 4);
  SetU32(data, record + 4, good + 1);
  // The message gives the checksum of the unchanged bytes, good, first and the altered directory
  // value, good + 1, second.
  std::string expected = "Table ID \"name\" checksum error." + std::to_string(good) + " " + std::to_string(good + 1);

  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  collection.Initialize(data);
  // PackFont takes the face name, the bold and italic flags and the glyph ids; the warning arrives
  // while packing and the font is still produced.
  std::vector<uint8_t> packed = collection.PackFont(u"KX Test", false, false, {3});
  ASSERT_EQ(recorder.warnings().size(), 1u);
  EXPECT_EQ(recorder.warnings()[0].first, "Font table checksum error");
  EXPECT_EQ(recorder.warnings()[0].second, expected);
  EXPECT_FALSE(packed.empty());

  TrueTypeFont& font = *collection.fonts_collection()[0];
  // The same font can be prepared again after its action is changed.
  font.set_checksum_action(ChecksumFaultAction::kThrowException);
  EXPECT_EQ(ErrorOf([&] { font.PrepareFont(); }), expected);
  font.set_checksum_action(ChecksumFaultAction::kIgnoreChecksum);
  // The warnings are cleared so the kIgnoreChecksum run is checked on its own.
  recorder.warnings().clear();
  font.PrepareFont();
  EXPECT_TRUE(recorder.warnings().empty());
}

// The kern record's tag is overwritten with GSUB. The original GSUB, whose offset is read before
// the rename, must be the table kept, and kern is then missing.
TEST(TrueTypeReaderTest, DuplicateTagWarnsAndKeepsTheFirst) {
  std::vector<uint8_t> data = LoadFixture("simple.ttf");
  size_t kern = FindRecord(data, "kern");
  uint32_t gsub_offset = TableOffset(data, "GSUB");
  std::copy_n("GSUB", 4, data.begin() + static_cast<std::ptrdiff_t>(kern));
  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  collection.Initialize(data);
  TrueTypeFont& font = *collection.fonts_collection()[0];
  font.PrepareFont(TrueTypeCollection::SkipList());
  ASSERT_EQ(recorder.warnings().size(), 1u);
  EXPECT_EQ(recorder.warnings()[0].first, "Font format error");
  EXPECT_EQ(recorder.warnings()[0].second, "Duplicate table 'GSUB' in the font directory");
  EXPECT_EQ(font.gsub_table()->entry().offset, gsub_offset);
  EXPECT_EQ(font.kerning_table(), nullptr);
  // 15 records, less DSIG and hdmx from the skip list and less the duplicate, leave 12.
  EXPECT_EQ(font.dir().num_tables, 12u);
}

// A 13-byte prep is held with its length rounded up to 16 and the 3 added bytes set to zero.
TEST(TrueTypeReaderTest, PrepOf13BytesIsHeldAs16) {
  std::vector<uint8_t> data = LoadFixture("simple.ttf");
  ASSERT_EQ(test::TableLength(data, "prep"), 13u);
  std::vector<uint8_t> source = test::TableBytes(data, "prep");
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont& font = *collection.fonts_collection()[0];
  font.PrepareFont();
  EXPECT_EQ(font.preprogram_table()->entry().length, 16u);
  std::vector<uint8_t> expected = source;
  expected.resize(16, 0);
  EXPECT_EQ(font.preprogram_table()->pre_program(), expected);
}

TEST(TrueTypeReaderTest, NameSearchSkipsMacintoshRecords) {
  TrueTypeCollection collection;
  collection.Initialize(LoadFixture("mac_name_first.ttf"));
  TrueTypeFont& font = *collection.fonts_collection()[0];
  font.PrepareFont();
  // mac_name_first.ttf puts Macintosh records first, yet the lookup must return the Windows
  // string.
  EXPECT_EQ(font.name_table()->GetNameString(4), u"Windows Full Name");
  EXPECT_EQ(font.name_table()->GetNameString(1), u"KX Test");
  // An ID with no record gives an empty string.
  EXPECT_EQ(font.name_table()->GetNameString(200), u"");
  // The code page round trip is the caller's.
  EXPECT_EQ(font.name_table()->GetNameString(4, [](std::u16string_view s) { return std::u16string(s) + u"!"; }),
            u"Windows Full Name!");
}

// Windows1252RoundTrip keeps what Windows-1252 can hold and puts '?' for each UTF-16 unit it
// cannot. Ω, Ā, U+0085 and the emoji's two surrogates give five.
TEST(TrueTypeReaderTest, Windows1252RoundTripReplacesWhatItCannotHold) {
  EXPECT_EQ(Windows1252RoundTrip(u"Caf\u00e9 \u20ac\u0152 \u03a9\u0100\u0085\U0001F600"), u"Caf\u00e9 \u20ac\u0152 ?????");
  // Unlike U+0085 above, these five C1 code points pass through unchanged.
  EXPECT_EQ(Windows1252RoundTrip(u"\u0081\u008d\u008f\u0090\u009d"), u"\u0081\u008d\u008f\u0090\u009d");
}

// CheckGlyph lists only the components named directly in one glyph's record; following them deeper
// is left to packing.
TEST(TrueTypeReaderTest, CheckGlyphGivesDirectComponents) {
  TrueTypeCollection collection;
  collection.Initialize(LoadFixture("simple.ttf"));
  TrueTypeFont& font = *collection.fonts_collection()[0];
  font.PrepareFont();
  auto components = [&](uint32_t glyph) {
    uint32_t offset = 0;
    // GetGlyph returns the glyph's length and writes its glyf offset through the pointer.
    uint16_t length = font.index_to_location()->GetGlyph(glyph, *font.font_header(), &offset);
    return font.glyph_table()->CheckGlyph(offset, length);
  };
  EXPECT_EQ(components(3), std::vector<uint16_t>{});
  EXPECT_EQ(components(30), (std::vector<uint16_t>{2, 28}));
  EXPECT_EQ(components(32), (std::vector<uint16_t>{30, 29}));  // not followed into 30
  // The offset starts at 7 so that its reset to 0 can be seen.
  uint32_t offset = 7;
  EXPECT_EQ(font.index_to_location()->GetGlyph(1, *font.font_header(), &offset), 0);  // space
  // 40 glyphs give loca entries 0 to 40; glyph 40 would need entry 41 for its end, so it gets
  // length 0.
  EXPECT_EQ(font.index_to_location()->GetGlyph(40, *font.font_header(), &offset), 0);  // no entry 41
  EXPECT_EQ(offset, 0u);
}

TEST(TrueTypeReaderTest, TableChecksumPadsTheLastWord) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x20};
  // The bytes are read as big-endian 32-bit words, with a short last word padded with zeros, and
  // the sum wraps modulo 2^32. 0x01020304 + 0xFFFFFFFF gives 0x01020303, and 0x10 0x20 padded
  // becomes 0x10200000.
  EXPECT_EQ(TableChecksum(bytes), 0x01020303u + 0x10200000u);
  EXPECT_EQ(TableChecksum({}), 0u);
}

}  // namespace
}  // namespace kx::pdf::truetype
