// The head table's stored sum: taken with checkSumAdjustment as zero by the
// rule, over the table as it stands by some fonts. Both are sound; anything
// else is still a checksum error, reported with the sum the rule gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/truetype/font_bytes.h"
#include "pdf/truetype/truetype_collection.h"
#include "tests/pdf/truetype/truetype_fixture_util.h"

namespace kx::pdf::truetype {
namespace {

using test::ErrorOf;
using test::FindRecord;
using test::GetU32;
using test::LoadFixture;
using test::SetU32;
using test::TableBytes;
using test::WarningRecorder;

// simple.ttf's head sums: as the rule takes it, and over the stored bytes.
struct HeadSums {
  uint32_t zeroed;
  uint32_t as_stored;
};

HeadSums SumsOf(const std::vector<uint8_t>& font) {
  std::vector<uint8_t> head = TableBytes(font, "head");
  const uint32_t as_stored = TableChecksum(head);
  SetU32(head, 8, 0);
  return {TableChecksum(head), as_stored};
}

enum class Stored { kZeroedSum, kAsStoredSum, kNeither };

struct HeadCase {
  const char* label;
  Stored stored;
  bool warns;
};
void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.label; }

class HeadChecksumTest : public ::testing::TestWithParam<HeadCase> {
 protected:
  void SetUp() override {
    font_ = LoadFixture("simple.ttf");
    sums_ = SumsOf(font_);
    // Without an adjustment the two forms are one and the case shows nothing.
    ASSERT_NE(GetU32(TableBytes(font_, "head"), 8), 0u);
    ASSERT_NE(sums_.zeroed, sums_.as_stored);
    switch (GetParam().stored) {
      case Stored::kZeroedSum: stored_ = sums_.zeroed; break;
      case Stored::kAsStoredSum: stored_ = sums_.as_stored; break;
      case Stored::kNeither: stored_ = sums_.as_stored + 1; break;
    }
    SetU32(font_, FindRecord(font_, "head") + 4, stored_);
  }
  std::string Expected() const {
    return "Table ID \"head\" checksum error." + std::to_string(sums_.zeroed) + " " + std::to_string(stored_);
  }

  std::vector<uint8_t> font_;
  HeadSums sums_{};
  uint32_t stored_ = 0;
};

TEST_P(HeadChecksumTest, WarnsOnlyForASumOfNeitherForm) {
  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  collection.Initialize(font_);
  collection.fonts_collection()[0]->PrepareFont();
  if (!GetParam().warns) {
    EXPECT_TRUE(recorder.warnings().empty()) << recorder.warnings()[0].second;
    return;
  }
  ASSERT_EQ(recorder.warnings().size(), 1u);
  EXPECT_EQ(recorder.warnings()[0].first, "Font table checksum error");
  EXPECT_EQ(recorder.warnings()[0].second, Expected());
}

TEST_P(HeadChecksumTest, ThrowsOnlyForASumOfNeitherForm) {
  TrueTypeCollection collection;
  collection.Initialize(font_);
  TrueTypeFont& font = *collection.fonts_collection()[0];
  font.set_checksum_action(ChecksumFaultAction::kThrowException);
  EXPECT_EQ(ErrorOf([&] { font.PrepareFont(); }), GetParam().warns ? Expected() : "(no error)");
}

INSTANTIATE_TEST_SUITE_P(StoredSums, HeadChecksumTest,
                         ::testing::Values(HeadCase{"SumWithAdjustmentZeroed", Stored::kZeroedSum, false},
                                           HeadCase{"SumOverTheStoredTable", Stored::kAsStoredSum, false},
                                           HeadCase{"SumOfNeitherForm", Stored::kNeither, true}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

// The leniency is the head table's alone: another table whose stored sum is
// off by the head's adjustment is still in error.
TEST(HeadChecksumOnlyTest, OtherTablesGetNoSecondForm) {
  std::vector<uint8_t> font = LoadFixture("simple.ttf");
  const uint32_t adjustment = GetU32(TableBytes(font, "head"), 8);
  const uint32_t maxp = TableChecksum(TableBytes(font, "maxp"));
  SetU32(font, FindRecord(font, "maxp") + 4, maxp + adjustment);
  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  collection.Initialize(font);
  collection.fonts_collection()[0]->PrepareFont();
  ASSERT_EQ(recorder.warnings().size(), 1u);
  EXPECT_EQ(recorder.warnings()[0].second, "Table ID \"maxp\" checksum error." + std::to_string(maxp) + " " +
                                               std::to_string(maxp + adjustment));
}

// The installed WenQuanYi Zen Hei stores its head sums over the tables as they
// stand; its three faces read without a warning.
TEST(HeadChecksumOnlyTest, WenQuanYiZenHeiReadsWithoutWarnings) {
  const std::filesystem::path path = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is needed (fonts-wqy-zenhei)";
  WarningRecorder recorder;
  TrueTypeCollection collection(recorder.Callback());
  collection.Initialize(test::ReadBytes(path));
  ASSERT_EQ(collection.fonts_collection().size(), 3u);
  for (const auto& face : collection.fonts_collection()) face->PrepareFont(TrueTypeCollection::SkipList());
  for (const auto& [caption, message] : recorder.warnings()) ADD_FAILURE() << caption << ": " << message;
}

}  // namespace
}  // namespace kx::pdf::truetype
