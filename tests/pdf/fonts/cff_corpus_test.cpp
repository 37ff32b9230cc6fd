// Replays the CFF fuzzer's seed corpus and every crash it found, the way the fuzz
// target drives the rewrite: nothing may do worse than throw a CffError, and a
// program the rewrite wrote converts again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/fonts/cff_cid_keyed.h"

namespace kx::pdf {
namespace {

std::vector<std::filesystem::path> InputFiles() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = std::filesystem::path(KX_FIXTURES_DIR).parent_path().parent_path() / "fuzz";
  for (const char* folder : {"corpus/cff", "regressions/cff"}) {
    const std::filesystem::path dir = root / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CffCorpusTest, EveryInputFailsCleanlyOrConvertsTwice) {
  const auto files = InputFiles();
  ASSERT_FALSE(files.empty()) << "no CFF corpus under fuzz/";
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> program;
    try {
      program = MakeCidKeyedCff(data);
    } catch (const CffError&) {
      continue;
    }
    try {
      MakeCidKeyedCff(program);
    } catch (const CffError& e) {
      ADD_FAILURE() << path.filename() << ": the rewritten program does not convert again: " << e.what();
    }
  }
}

}  // namespace
}  // namespace kx::pdf
