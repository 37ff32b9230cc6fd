// Preloaded into a program under test (LD_PRELOAD) to make its documents repeatable:
// the wall clock stands still at KX_FIXED_TIME (seconds since 1970), and a request
// for 16 random bytes (a document identifier) gets the same bytes every time. Shorter
// requests (the names of part files) fail as on a kernel without getrandom(), so
// that the program falls back on its own per-process names and parallel workers
// still never meet.

#include <dlfcn.h>
#include <sys/random.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::time_t FixedTime() {
  const char* text = std::getenv("KX_FIXED_TIME");
  return text ? static_cast<std::time_t>(std::strtoll(text, nullptr, 10)) : 0;
}

}  // namespace

extern "C" {

std::time_t time(std::time_t* out) {
  const std::time_t now = FixedTime();
  if (out) *out = now;
  return now;
}

int clock_gettime(clockid_t clock, struct timespec* out) {
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    out->tv_sec = FixedTime();
    out->tv_nsec = 0;
    return 0;
  }
  using Real = int (*)(clockid_t, struct timespec*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real(clock, out);
}

ssize_t getrandom(void* buffer, std::size_t length, unsigned int) {
  if (length != 16) {
    errno = ENOSYS;
    return -1;
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(0x5A + 7 * i);
  return static_cast<ssize_t>(length);
}

}  // extern "C"
