#include "platform/thread_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kx::platform {
namespace {

// The first line of the mapping in /proc/self/maps that holds `address`.
std::string MappingOf(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> begin >> dash >> end && dash == '-' && a >= begin && a < end) return line;
  }
  return {};
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcHeap = false;  // the sanitizer brings an allocator of its own
#else
constexpr bool kGlibcHeap = true;
#endif

// Each test runs in a process of its own, so no thread has allocated before this one.
TEST(ThreadHeapTest, AThreadAllocatesFromTheMainHeap) {
  ASSERT_EQ(ShareTheMainHeapWithThreads(), kGlibcHeap);
  if (!kGlibcHeap) return;

  std::string main_block, thread_block;
  void* block = std::malloc(64);
  main_block = MappingOf(block);
  std::free(block);
  std::thread([&] {
    // Without the setting glibc gives this thread an arena in a mapping of its own.
    void* mine = std::malloc(64);
    thread_block = MappingOf(mine);
    std::free(mine);
  }).join();
  EXPECT_NE(main_block.find("[heap]"), std::string::npos) << main_block;
  EXPECT_NE(thread_block.find("[heap]"), std::string::npos) << thread_block;
}

}  // namespace
}  // namespace kx::platform
