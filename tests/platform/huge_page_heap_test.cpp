#include "platform/huge_page_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace kx::platform {
namespace {

// The mapping of /proc/self/smaps that holds `address`: its first line and its fields.
std::string SmapsEntryOf(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line, entry;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
      if (inside) break;
      inside = a >= begin && a < end;
    }
    if (inside) entry += line + "\n";
  }
  return entry;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcHeap = false;  // the sanitizer brings an allocator of its own
#else
constexpr bool kGlibcHeap = true;
#endif

TEST(HugePageHeapTest, LargeBuffersComeFromAHeapAdvisedForHugePages) {
  const bool applied = UseHugePagesForHeap(std::size_t{64} << 20);
  ASSERT_EQ(applied, kGlibcHeap);
  if (!kGlibcHeap) return;

  void* buffer = std::malloc(std::size_t{4} << 20);  // above glibc's usual mapping threshold
  ASSERT_NE(buffer, nullptr);
  const std::string entry = SmapsEntryOf(buffer);
  std::free(buffer);
  ASSERT_FALSE(entry.empty());
  EXPECT_NE(entry.find("[heap]"), std::string::npos) << entry;
  // "hg": the mapping asks for transparent huge pages.
  const std::size_t flags = entry.find("VmFlags:");
  ASSERT_NE(flags, std::string::npos) << entry;
  EXPECT_NE(entry.find(" hg", flags), std::string::npos) << entry;

  EXPECT_TRUE(UseHugePagesForHeap(std::size_t{64} << 20));  // once is enough; again changes nothing
}

// After the test above: the reserve is there until given back.
TEST(HugePageHeapTest, TheReserveIsGivenBackWhenAsked) {
  if (!UseHugePagesForHeap(std::size_t{64} << 20)) GTEST_SKIP() << "another allocator than glibc's";
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  ReturnHeapReserve();
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  EXPECT_LT(after + (std::uintptr_t{32} << 20), before) << "the heap's end moved from " << before << " to " << after;
}

}  // namespace
}  // namespace kx::platform
