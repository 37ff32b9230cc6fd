#pragma once
// glibc gives each new thread a heap of its own, reserving 64 MiB of address space
// for it. Under a limit on address space (ulimit -v) that reservation is what runs
// out, and it runs out inside fontconfig on the font-opening thread, which then
// crashes or hangs on a lock it never released, rather than failing in our code,
// where lack of memory is named.

namespace kx::platform {

// Makes every thread allocate from the main heap. Call it in main, before any
// thread starts. Returns false where glibc's allocator is not the one in use (a
// sanitizer's), which then keeps its own arrangement.
bool ShareTheMainHeapWithThreads();

}  // namespace kx::platform
