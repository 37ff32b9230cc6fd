#include "platform/thread_heap.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kx::platform {

bool ShareTheMainHeapWithThreads() {
#ifdef __GLIBC__
  // mallopt answers 1 only where glibc's allocator is the one in use.
  return mallopt(M_ARENA_MAX, 1) == 1;
#else
  return false;
#endif
}

}  // namespace kx::platform
