#pragma once
// Fresh memory is dear on the virtual machines the command lines run on: the first
// touch of each 4 KiB page costs 10-20 microseconds there, and one certificate
// touches some 1,500 of them (page bands, the JPEG stream, font files, the artwork).
// Transparent huge pages take 2 MiB per first touch instead.

#include <cstddef>

namespace kx::platform {

// Keeps large buffers in the main heap (not in mappings of their own), keeps freed
// memory for the next use, reserves `reserve` bytes of address space at the top of
// the heap, starting at a 2 MiB boundary, and asks the kernel for huge pages there.
// Call it once, early in main, before any thread starts. A hint only: with another
// allocator than glibc's, or a kernel without huge pages, it does nothing and says so
// by returning false; nothing else changes either way.
bool UseHugePagesForHeap(std::size_t reserve);

// Gives the free top of the heap back to the system and lets glibc trim it again
// from then on: for code that must find all the address space a limit leaves, such
// as Qt's thread pool, which waits for ever on a thread it cannot start.
void ReturnHeapReserve();

}  // namespace kx::platform
