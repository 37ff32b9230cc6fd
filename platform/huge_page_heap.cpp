#include "platform/huge_page_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kx::platform {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Larger than any buffer of one export; glibc accepts no higher threshold than 32 MiB.
constexpr int kLargestHeapBlock = 32 << 20;
// glibc's own defaults for the space added to each growth of the heap, and for
// the free top it gives back.
constexpr int kDefaultTopPad = 128 << 10;
constexpr int kDefaultTrimThreshold = 128 << 10;
// glibc's chunk header; a spacer smaller than a few of them cannot be had.
constexpr std::uintptr_t kChunkOverhead = 2 * sizeof(std::size_t);

// The block that moves the heap's top to a huge-page boundary. It is never touched past
// its header, so it costs address space only, and it stays reachable on purpose.
void* heap_spacer = nullptr;

}  // namespace

bool UseHugePagesForHeap(std::size_t reserve) {
#ifdef __GLIBC__
  if (heap_spacer != nullptr) return true;
  // mallopt answers 1 only where glibc's allocator is the one in use (a sanitizer's is not).
  if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) != 1) return false;
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_ARENA_MAX, 1);  // the threads' buffers come from the same heap
  mallopt(M_TOP_PAD, static_cast<int>(reserve));

  // A block that grows the heap by `reserve`, freed at once: the heap's top starts where it did.
  void* probe = std::malloc(std::size_t{1} << 20);
  // Later growth asks for no more than it needs again, so that under a limit on address
  // space no allocation fails for the sake of a reserve.
  mallopt(M_TOP_PAD, kDefaultTopPad);
  if (probe == nullptr) return false;
  const auto top = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  std::uintptr_t boundary = (top + kHugePage - 1) & ~(kHugePage - 1);
  if (boundary - top < 4 * kChunkOverhead) boundary += kHugePage;
  heap_spacer = std::malloc(boundary - top - kChunkOverhead);
  if (heap_spacer == nullptr) return false;

  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
  // Anything else means the blocks did not come from the top of the main heap.
  if (reinterpret_cast<std::uintptr_t>(heap_spacer) != top || end <= boundary || end - boundary > 2 * reserve) {
    return false;
  }
  void* const region = reinterpret_cast<void*>(boundary);
  if (madvise(region, end - boundary, MADV_HUGEPAGE) != 0) return false;
  // The probe's end mark may have touched a page up there; a 2 MiB range with a small
  // page in it never gets a huge one. Nothing lives there yet (the free top's header
  // lies below the boundary), so the pages are dropped.
  return madvise(region, end - boundary, MADV_DONTNEED) == 0;
#else
  (void)reserve;
  return false;
#endif
}

void ReturnHeapReserve() {
#ifdef __GLIBC__
  if (heap_spacer == nullptr) return;
  mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
  malloc_trim(0);
#endif
}

}  // namespace kx::platform
