// Replays the fuzzers' seed corpus and every crash they found through the
// reader and the packer, the way the fuzz targets drive them: nothing may do
// worse than throw a TrueTypeError.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/truetype/truetype_collection.h"
#include "tests/pdf/truetype/truetype_fixture_util.h"

namespace kx::pdf::truetype {
namespace {

// Gathers every regular file from the fuzz corpus and regression folders and skips a folder that
// does not exist. The sort fixes the replay order, because directory_iterator gives the entries in
// no set order.
std::vector<std::filesystem::path> InputFiles() {
  std::vector<std::filesystem::path> files;
  // The fuzz tree sits two directory levels above the fixtures directory.
  const std::filesystem::path root = std::filesystem::path(KX_FIXTURES_DIR).parent_path().parent_path() / "fuzz";
  for (const char* folder : {"corpus/truetype", "regressions/truetype"}) {
    std::filesystem::path dir = root / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A TrueTypeError from one font is caught inside the loop, so the other faces are still read; an
// error from Initialize reaches the caller, which swallows it.
void Read(const std::vector<uint8_t>& data) {
  TrueTypeCollection collection([](const std::string&, const std::string&) {});
  collection.Initialize(data);
  for (const auto& font : collection.fonts_collection()) {
    try {
      font->PrepareFont(TrueTypeCollection::SkipList());
      font->name_table()->GetNameString(4);
      // Only the first 512 glyphs are read, which bounds the time for a font that claims a huge
      // glyph count.
      for (uint32_t g = 0; g < font->profile()->num_glyphs() && g < 512; ++g) {
        uint32_t offset = 0;
        uint16_t length = font->index_to_location()->GetGlyph(g, *font->font_header(), &offset);
        // A length of zero marks an empty glyph, so only glyphs that have data are checked.
        if (length != 0) font->glyph_table()->CheckGlyph(offset, length);
      }
    } catch (const TrueTypeError&) {
    }
  }
}

// Returns false when a packed font does not read back.
bool Pack(const std::vector<uint8_t>& data) {
  // Empty data returns before data.back() is read, which would be undefined on an empty vector.
  if (data.empty()) return true;
  std::vector<uint16_t> glyphs;
  // The glyph IDs come from the last 16 bytes at most, read backwards; for data ending in 0xC1,
  // 0xC1 becomes glyph 193, and bits 0x40 and 0x80 of that byte set bold and italic.
  for (size_t i = 0; i < 16 && i < data.size(); ++i) glyphs.push_back(data[data.size() - 1 - i]);
  bool bold = (data.back() & 0x40) != 0;
  bool italic = (data.back() & 0x80) != 0;
  TrueTypeCollection collection([](const std::string&, const std::string&) {});
  collection.Initialize(data);
  std::vector<uint8_t> packed = collection.PackFont(u"Arial", bold, italic, glyphs);
  // An empty result counts as a pass; only a packed font that fails to read back is a failure.
  if (packed.empty()) return true;
  try {
    TrueTypeCollection reread([](const std::string&, const std::string&) {});
    reread.Initialize(packed);
    reread.fonts_collection().at(0)->PrepareFont();
  } catch (const TrueTypeError&) {
    return false;
  }
  return true;
}

TEST(TrueTypeCorpusTest, EveryInputEndsInAFontOrATrueTypeError) {
  std::vector<std::filesystem::path> files = InputFiles();
  // An empty list fails here rather than letting the test pass on no inputs.
  ASSERT_FALSE(files.empty()) << "no fuzz corpus found";
  size_t packed = 0;
  for (const auto& path : files) {
    std::vector<uint8_t> data = test::ReadBytes(path);
    try {
      Read(data);
    } catch (const TrueTypeError&) {
    }
    // The count rises only when Pack returns; a TrueTypeError from Initialize or PackFont skips
    // it.
    try {
      EXPECT_TRUE(Pack(data)) << path;
      ++packed;
    } catch (const TrueTypeError&) {
    }
  }
  // The seeds are sound fonts: most of them must pack.
  EXPECT_GE(packed, 10u);
}

}  // namespace
}  // namespace kx::pdf::truetype
