#pragma once
// The process's peak resident set, for the benches' memory counters.

#include <sys/resource.h>

namespace kx::bench {

// In KiB, since the process started.
inline long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace kx::bench
