// Rewrites the input as a CID-keyed CFF program. Contract: nothing worse than
// a CffError, and a program it wrote converts again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "pdf/fonts/cff_cid_keyed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kx::pdf::CffError;
  using kx::pdf::MakeCidKeyedCff;
  std::vector<uint8_t> program;
  try {
    program = MakeCidKeyedCff(std::span<const uint8_t>(data, size));
  } catch (const CffError&) {
    return 0;
  }
  try {
    MakeCidKeyedCff(program);
  } catch (const CffError& e) {
    std::fprintf(stderr, "a rewritten program does not convert again: %s\n", e.what());
    std::abort();
  }
  return 0;
}
