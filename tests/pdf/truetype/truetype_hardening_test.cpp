// Hostile and unusual fonts: capped warnings, a failed prepare leaving nothing
// to dangle, wrapped cmap lengths, true checksums of rewritten tables, and
// components followed through nested composites.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
using test::TableBytes;
using test::TableOffset;
using test::WarningRecorder;

bool HaveFontTools() {
  return std::filesystem::exists("/usr/bin/python3") &&
         kx::test::RunCommand({"/usr/bin/python3", "-c", "import fontTools"}).exit_code == 0;
}

// The font with its directory repeated `copies` times (every repeat a
// duplicate of the first), the tables moved behind the longer directory.
std::vector<uint8_t> WithDuplicateRecords(const std::vector<uint8_t>& font, size_t copies) {
  // Only the numTables word at byte 4 is rewritten; searchRange, entrySelector and rangeShift at
  // bytes 6 to 11 keep the source's values.
  const uint16_t count = GetU16(font, 4);
  const size_t records = count * copies;
  // The directory grows by 16 bytes for each added record, and every table moves by that much. For
  // simple.ttf's 15 records and 4000 copies that is 60,000 records and a shift of 16 × 59,985 =
  // 959,760 bytes.
  const auto shift = static_cast<uint32_t>(16 * (records - count));
  std::vector<uint8_t> out(font.begin(), font.begin() + 12);
  // The count is narrowed to 16 bits, so callers must keep count × copies at or below 0xFFFF, as
  // the cap test asserts.
  SetU16(out, 4, static_cast<uint16_t>(records));
  for (size_t c = 0; c < copies; ++c) {
    for (size_t i = 0; i < count; ++i) {
      // Each record is 16 bytes: tag, checksum, offset and length. Only the offset at byte 8 is
      // raised, so every copy points at the same table as its original.
      std::vector<uint8_t> record(font.begin() + static_cast<std::ptrdiff_t>(12 + 16 * i),
                                  font.begin() + static_cast<std::ptrdiff_t>(28 + 16 * i));
      SetU32(record, 8, GetU32(record, 8) + shift);
      out.insert(out.end(), record.begin(), record.end());
    }
  }
  // Everything after the source directory is appended unchanged, so each table keeps its distance
  // from the directory's end. With copies 1 the shift is zero and the result is a byte copy of the
  // font.
  out.insert(out.end(), font.begin() + 12 + 16 * count, font.end());
  return out;
}

// Each repeat of a kept tag warns once, far more than kMaxWarnings times. The recorder must end
// with exactly kMaxWarnings duplicate warnings and one summary line.
TEST(TrueTypeHardeningTest, WarningsAreCappedPerFontWithOneLineForTheRest) {
  const std::vector<uint8_t> source = LoadFixture("simple.ttf");
  const size_t count = GetU16(source, 4);
  const size_t copies = 4000;  // 60,000 records
  // numTables is a 16-bit field; a larger product would wrap in the helper's count.
  ASSERT_LE(count * copies, 0xFFFFu);
  std::vector<uint8_t> data = WithDuplicateRecords(source, copies);
  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  collection.Initialize(data);
  // PackFace takes the face index and the glyph ids; the duplicates do not stop it from producing
  // a font.
  std::vector<uint8_t> packed = collection.PackFace(0, {3, 36});
  EXPECT_FALSE(packed.empty());
  const auto& warnings = recorder.warnings();
  ASSERT_EQ(warnings.size(), size_t{TrueTypeFont::kMaxWarnings} + 1);
  for (int i = 0; i < TrueTypeFont::kMaxWarnings; ++i) {
    // rfind at position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(warnings[i].second.rfind("Duplicate table '", 0), 0u) << warnings[i].second;
  }
  // Tables never packed (DSIG, hdmx) are dropped before they are looked at.
  size_t kept_tables = 0;
  const std::vector<uint32_t> skip = TrueTypeCollection::SkipList();
  for (size_t i = 0; i < count; ++i) {
    // A tag in the skip list never warns. Every other tag adds 1, which happens when find reaches
    // end().
    kept_tables += std::find(skip.begin(), skip.end(), GetU32(source, 12 + 16 * i)) == skip.end();
  }
  // Each kept tag has copies − 1 repeats. With the 13 tags simple.ttf keeps, that is 13 × 3999 =
  // 51,987 duplicates, and the summary counts those past the first kMaxWarnings.
  const size_t duplicates = kept_tables * (copies - 1);
  EXPECT_EQ(warnings.back().second,
            std::to_string(duplicates - TrueTypeFont::kMaxWarnings) + " more warnings about this font not shown");
}

// Below the cap every warning is passed on and no summary line follows.
TEST(TrueTypeHardeningTest, FewWarningsAreAllShownWithoutASummary) {
  // One copy gives a zero shift, so data equals the font until the two checksum edits below.
  std::vector<uint8_t> data = WithDuplicateRecords(LoadFixture("simple.ttf"), 1);
  // Two checksums off: two warnings, no closing line.
  SetU32(data, FindRecord(data, "name") + 4, GetU32(data, FindRecord(data, "name") + 4) + 1);
  // Raising the stored checksum by 1 makes it disagree with the table bytes, which are left alone.
  SetU32(data, FindRecord(data, "kern") + 4, GetU32(data, FindRecord(data, "kern") + 4) + 1);
  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  collection.Initialize(data);
  collection.PackFace(0, {3});
  // Exactly two warnings: neither a duplicate warning nor a summary line appears.
  ASSERT_EQ(recorder.warnings().size(), 2u);
  EXPECT_EQ(recorder.warnings()[0].first, "Font table checksum error");
  EXPECT_EQ(recorder.warnings()[1].first, "Font table checksum error");
}

// A prepare that throws part way must clear what an earlier successful prepare loaded. Afterwards
// no accessor may return a table, and packing must refuse.
TEST(TrueTypeHardeningTest, AFailedPrepareLeavesNoTableBehind) {
  std::vector<uint8_t> data = LoadFixture("simple.ttf");
  TrueTypeFont font(data, ChecksumFaultAction::kIgnoreChecksum, 0, WarningRecorder().Callback());
  // The first prepare succeeds and fills the table pointers that are checked after the failure.
  font.PrepareFont(TrueTypeCollection::SkipList());
  ASSERT_NE(font.glyph_table(), nullptr);
  // The font's own buffer changes under it: 'glyf' is renamed.
  data[FindRecord(data, "glyf")] = 'x';
  // The renamed record leaves the required glyf table missing on the second prepare.
  EXPECT_EQ(ErrorOf([&] { font.PrepareFont(TrueTypeCollection::SkipList()); }), "Glyphs not found.");
  EXPECT_EQ(font.font_header(), nullptr);
  EXPECT_EQ(font.glyph_table(), nullptr);
  EXPECT_EQ(font.index_to_location(), nullptr);
  EXPECT_EQ(font.horizontal_metrix_table(), nullptr);
  EXPECT_TRUE(font.list_of_tables().empty());
  // Adding a glyph is still accepted after the failure; only PackFont checks that a prepare
  // succeeded.
  font.AddCharacterToKeepList(3);
  EXPECT_EQ(ErrorOf([&] { font.PackFont(); }), "The font must be prepared before it is packed");
  // Mended, it prepares and packs again.
  data[FindRecord(data, "xlyf")] = 'g';
  font.PrepareFont(TrueTypeCollection::SkipList());
  font.AddCharacterToKeepList(3);
  EXPECT_FALSE(font.PackFont().empty());
}

// Offset of the Windows Unicode format 4 subtable in the font.
uint32_t Format4Offset(const std::vector<uint8_t>& font) {
  const uint32_t cmap = TableOffset(font, "cmap");
  for (uint32_t i = 0; i < GetU16(font, cmap + 2); ++i) {
    const uint32_t record = cmap + 4 + 8 * i;
    if (GetU16(font, record) == 3 && GetU16(font, record + 2) == 1) {
      const uint32_t at = cmap + GetU32(font, record + 4);
      if (GetU16(font, at) == 4) return at;
    }
  }
  ADD_FAILURE() << "no format 4 subtable";
  return 0;
}

// None of the damages may make PrepareFont or PackFont throw, and the damaged cmap must still be
// copied byte for byte into the packed font.
TEST(TrueTypeHardeningTest, Format4LengthsThatDoNotHoldTheSegmentsEndNoEmbedding) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&, uint32_t)> damage;
    // True when the damage leaves the segment arrays inside the table, so has_format4 must hold
    // and the segment count must be unchanged.
    bool segments_read;
  };
  // In the third case, 0xFFFE in segCountX2 asks for 32,767 segments. Four 2-byte arrays of that
  // size need 262,136 bytes, far past the table.
  const std::vector<Case> cases = {
      // A large font's length wraps at 65,536 and reads as a few bytes.
      {"wrapped length", [](auto& f, uint32_t at) { SetU16(f, at + 2, 20); }, true},
      {"zero length", [](auto& f, uint32_t at) { SetU16(f, at + 2, 0); }, true},
      // Segments that would run past the table's end are skipped.
      {"segments past the table", [](auto& f, uint32_t at) { SetU16(f, at + 6, 0xFFFE); }, false},
  };
  const std::vector<uint8_t> source = LoadFixture("simple.ttf");
  for (const Case& c : cases) {
    std::vector<uint8_t> data = source;
    // Offset at + 2 is the subtable's 16-bit length and at + 6 is its segCountX2; these are the
    // fields the cases damage.
    const uint32_t at = Format4Offset(data);
    c.damage(data, at);
    TrueTypeFont font(data, ChecksumFaultAction::kIgnoreChecksum, 0, WarningRecorder().Callback());
    EXPECT_EQ(ErrorOf([&] { font.PrepareFont(TrueTypeCollection::SkipList()); }), "(no error)") << c.name;
    // A font that loaded no cmap skips the cmap checks, but this is not itself counted as a
    // failure.
    if (font.cmap_table() == nullptr) continue;
    EXPECT_EQ(font.cmap_table()->has_format4(), c.segments_read) << c.name;
    if (c.segments_read) {
      // segCountX2 holds twice the segment count, so the source's value halved is the expected
      // count.
      EXPECT_EQ(font.cmap_table()->segment_count(), GetU16(source, at + 6) / 2) << c.name;
      // Format 4 segment lists end with the 0xFFFF sentinel, so a correctly read list ends with
      // it.
      EXPECT_EQ(font.cmap_table()->end_count().back(), 0xFFFF) << c.name;
    }
    font.AddCharacterToKeepList(3);
    std::vector<uint8_t> packed;
    EXPECT_EQ(ErrorOf([&] { packed = font.PackFont(); }), "(no error)") << c.name;
    // The table itself is moved as it is.
    EXPECT_EQ(TableBytes(packed, "cmap"), TableBytes(data, "cmap")) << c.name;
  }
}

// Every directory record's checksum is that of the bytes it points at (head
// with its adjustment as zero).
void ExpectTrueChecksums(const std::vector<uint8_t>& font, const std::string& what) {
  for (size_t i = 0; i < GetU16(font, 4); ++i) {
    const size_t record = 12 + 16 * i;
    const std::string tag(font.begin() + static_cast<std::ptrdiff_t>(record),
                          font.begin() + static_cast<std::ptrdiff_t>(record + 4));
    std::vector<uint8_t> bytes = TableBytes(font, tag);
    if (tag == "head") SetU32(bytes, 8, 0);
    EXPECT_EQ(GetU32(font, record + 4), TableChecksum(bytes)) << what << " " << tag;
  }
}

// A font file path and the glyph ids handed to PackFace for it.
struct ChecksumCase {
  std::string path;
  std::vector<uint16_t> glyphs;
};

class PackedChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

// Packing an intact font must raise no warning, give every table a checksum that matches its
// bytes, and yield a font that fontTools reads without complaint.
TEST_P(PackedChecksumTest, EveryTableCarriesItsTrueChecksumAndFontToolsIsQuiet) {
  const ChecksumCase& c = GetParam();
  // A missing system font fails the case instead of skipping it.
  if (!std::filesystem::exists(c.path)) GTEST_FAIL() << c.path << " is not installed";
  std::vector<uint8_t> data = test::ReadBytes(c.path);
  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  collection.Initialize(data);
  std::vector<uint8_t> packed = collection.PackFace(0, c.glyphs);
  EXPECT_TRUE(recorder.warnings().empty());
  ExpectTrueChecksums(packed, c.path);
  // A whole font whose head checkSumAdjustment is right sums to 0xB1B0AFBA, the constant the
  // TrueType format defines.
  EXPECT_EQ(TableChecksum(packed), 0xB1B0AFBAu);
  if (!HaveFontTools()) GTEST_FAIL() << "fontTools (python3-fonttools) is not installed";
  kx::test::TempDir dir;
  kx::test::WriteFile(dir / "subset.ttf", std::string(packed.begin(), packed.end()));
  // check_clean.py must print exactly CLEAN and a newline; any other output fails the comparison.
  const auto check = kx::test::RunCommand({"/usr/bin/python3", kx::test::Fixture("truetype/check_clean.py").string(),
                                           (dir / "subset.ttf").string()});
  EXPECT_EQ(check.out, "CLEAN\n") << c.path;
}

// simple.ttf and os2_v1.ttf are fixtures; the rest are system fonts, and a missing one fails its
// case at the exists check.
INSTANTIATE_TEST_SUITE_P(
    Fonts, PackedChecksumTest,
    ::testing::Values(ChecksumCase{kx::test::Fixture("truetype/simple.ttf").string(), {3, 36}},
                      // OS/2 of version 1 (86 bytes)
                      ChecksumCase{kx::test::Fixture("truetype/os2_v1.ttf").string(), {3, 30}},
                      ChecksumCase{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", {3, 36, 68}},
                      ChecksumCase{"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", {3, 36, 68}},
                      ChecksumCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", {3, 36, 68, 5259}}));

// OS/2 must be written at the length its version defines (78 bytes for version 0, 86 for 1, 96 for
// 2 to 4), even though the source table is always 96 bytes.
TEST(TrueTypeHardeningTest, OS2IsWrittenAtItsVersionsLength) {
  struct Case {
    uint16_t version;
    uint32_t length;
  };
  // minimal.ttf holds a 96-byte OS/2 of version 4; its version is patched.
  for (const Case& c : std::vector<Case>{{0, 78}, {1, 86}, {2, 96}, {3, 96}, {4, 96}}) {
    std::vector<uint8_t> data = LoadFixture("minimal.ttf");
    const uint32_t os2 = TableOffset(data, "OS/2");
    // Only the version word at the table's start changes; the 96 bytes of the source table stay.
    SetU16(data, os2, c.version);
    TrueTypeCollection collection(WarningRecorder().Callback());
    collection.Initialize(data);
    std::vector<uint8_t> packed = collection.PackFace(0, {3});
    EXPECT_EQ(test::TableLength(packed, "OS/2"), c.length) << c.version;
    const std::vector<uint8_t> written = TableBytes(packed, "OS/2");
    // The written table must be a prefix of the source table, compared from the OS/2 offset in
    // data.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), data.begin() + os2)) << c.version;
    ExpectTrueChecksums(packed, "version " + std::to_string(c.version));
  }
}

// Glyph `glyph` of simple.ttf rewritten in place as a composite of `component`.
void MakeComposite(std::vector<uint8_t>& font, uint16_t glyph, uint16_t component) {
  const uint32_t loca = TableOffset(font, "loca");
  const uint32_t at = TableOffset(font, "glyf") + 2 * GetU16(font, loca + 2 * glyph);
  // Eighteen bytes hold the 10-byte glyph header, the flags, the component index and two 16-bit
  // offsets; a shorter glyph would be written past its end. ASSERT here only returns from this
  // function, not from the test.
  ASSERT_GE(2 * (GetU16(font, loca + 2 * glyph + 2) - GetU16(font, loca + 2 * glyph)), 18);
  SetU16(font, at, 0xFFFF);           // numberOfContours -1
  SetU16(font, at + 10, 0x0003);      // word arguments, x/y offsets, no more components
  SetU16(font, at + 12, component);
  // Both word offsets are set to zero, and the bounding box at bytes 2 to 9 is left as it was.
  SetU32(font, at + 14, 0);
}

// Reads the packed font back and lists the glyph ids whose loca entry gives a nonzero length, that
// is, the outlines the subset kept.
std::vector<uint16_t> KeptGlyphs(const std::vector<uint8_t>& packed) {
  TrueTypeCollection reread(WarningRecorder().Callback());
  reread.Initialize(packed);
  TrueTypeFont& font = *reread.fonts_collection()[0];
  // Without a skip list, every table the packed font holds is loaded.
  font.PrepareFont();
  std::vector<uint16_t> kept;
  for (uint16_t g = 0; g < font.profile()->num_glyphs(); ++g) {
    uint32_t offset = 0;
    if (font.index_to_location()->GetGlyph(g, *font.font_header(), &offset) > 0) kept.push_back(g);
  }
  return kept;
}

// Glyph 0 is kept although it was not asked for, as in every expected list in this file.
TEST(TrueTypeHardeningTest, NestedCompositesKeepEveryLevel) {
  // 32 is made of 30 (made of 2 and 28) and 29.
  TrueTypeCollection collection(WarningRecorder().Callback());
  collection.Initialize(LoadFixture("simple.ttf"));
  EXPECT_EQ(KeptGlyphs(collection.PackFace(0, {32})), (std::vector<uint16_t>{0, 2, 28, 29, 30, 32}));
}

// Damaged composite graphs must not make packing throw. A chain stops at a fixed depth, each glyph
// of a cycle is kept, and a component past the glyph count is dropped.
TEST(TrueTypeHardeningTest, HostileCompositeChainsAndCyclesEnd) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::vector<uint16_t> used;
    std::vector<uint16_t> kept;
  };
  // The expected list is glyph 0, the used glyph 2, and the 16 levels below it, 3 to 18; glyphs 19
  // to 27 lie past the cap.
  std::vector<uint16_t> chain_kept = {0};
  for (uint16_t g = 2; g <= 2 + 16; ++g) chain_kept.push_back(g);
  const std::vector<Case> cases = {
      // 2 -> 3 -> ... -> 27: followed 16 levels deep, no further.
      {"deep chain",
       [](auto& f) {
         // Glyphs 2 to 26 each name the next glyph, making a chain 25 composites deep that ends at
         // 27.
         for (uint16_t g = 2; g < 27; ++g) MakeComposite(f, g, static_cast<uint16_t>(g + 1));
       },
       {2},
       chain_kept},
      {"glyph made of itself", [](auto& f) { MakeComposite(f, 5, 5); }, {5}, {0, 5}},
      {"three-glyph cycle",
       [](auto& f) {
         MakeComposite(f, 5, 6);
         MakeComposite(f, 6, 7);
         // 6 → 7 → 5 → 6 closes the loop, and starting at 6 must keep all three glyphs.
         MakeComposite(f, 7, 5);
       },
       {6},
       {0, 5, 6, 7}},
      {"component past the glyph count", [](auto& f) { MakeComposite(f, 5, 0xFFF0); }, {5}, {0, 5}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh copy, since every damage rewrites glyphs in place.
    std::vector<uint8_t> data = LoadFixture("simple.ttf");
    c.damage(data);
    TrueTypeCollection collection(WarningRecorder().Callback());
    collection.Initialize(data);
    std::vector<uint8_t> packed;
    ASSERT_EQ(ErrorOf([&] { packed = collection.PackFace(0, c.used); }), "(no error)") << c.name;
    EXPECT_EQ(KeptGlyphs(packed), c.kept) << c.name;
  }
}

// check_outlines.py compares the named glyph's outline in the source and in the subset and must
// print OK. That only holds if the components at both composite levels were kept.
TEST(TrueTypeHardeningTest, ArabicInitialFormDrawsItsWholeBody) {
  // DejaVu Sans builds uniFE91 from uni066E.init, itself a composite of uniFBE8.
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(path)) GTEST_FAIL() << path << " is not installed";
  if (!HaveFontTools()) GTEST_FAIL() << "fontTools (python3-fonttools) is not installed";
  TrueTypeCollection collection(WarningRecorder().Callback());
  collection.Initialize(test::ReadBytes(path));
  // Only glyph 5259 is asked for; every component it needs must come along.
  std::vector<uint8_t> packed = collection.PackFace(0, {5259});
  kx::test::TempDir dir;
  kx::test::WriteFile(dir / "subset.ttf", std::string(packed.begin(), packed.end()));
  const auto check = kx::test::RunCommand({"/usr/bin/python3", kx::test::Fixture("truetype/check_outlines.py").string(),
                                           path, (dir / "subset.ttf").string(), "uniFE91"});
  EXPECT_EQ(check.out, "OK\n");
}

// PackFace(index) must take the face at that position in collection.ttc, checked by reading back
// name ID 4, the full name.
TEST(TrueTypeHardeningTest, PackFaceTakesTheShapedFaceOfACollection) {
  const std::vector<std::u16string> names = {u"Arial", u"Arial Bold", u"Arial Bold Italic", u"Arial Italic"};
  for (size_t index = 0; index < names.size(); ++index) {
    TrueTypeCollection collection(WarningRecorder().Callback());
    // A fresh collection is built for each index, so no prepare state carries over between faces.
    collection.Initialize(LoadFixture("collection.ttc"));
    std::vector<uint8_t> packed = collection.PackFace(index, {3, 36});
    TrueTypeCollection reread(WarningRecorder().Callback());
    reread.Initialize(packed);
    reread.fonts_collection()[0]->PrepareFont();
    EXPECT_EQ(reread.fonts_collection()[0]->name_table()->GetNameString(4), names[index]) << index;
  }
  TrueTypeCollection collection(WarningRecorder().Callback());
  collection.Initialize(LoadFixture("collection.ttc"));
  // Index 4 is one past the four faces, and the thrown message names the index.
  EXPECT_EQ(ErrorOf([&] { collection.PackFace(4, {3}); }), "The font data holds no face 4");
}

}  // namespace
}  // namespace kx::pdf::truetype
