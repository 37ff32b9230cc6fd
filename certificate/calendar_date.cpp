#include "certificate/calendar_date.h"

#include <ctime>

namespace kx::certificate {

LocalDateTime LocalNow() {
  // localtime_r need not read TZ itself.
  tzset();
  // time() reads the kernel's coarse clock, which lags the real one by up to a tick: near a
  // second's end it names the second before the one Qt and the file's time stamp show.
  timespec exact{};
  clock_gettime(CLOCK_REALTIME, &exact);
  const std::time_t now = exact.tv_sec;
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    // Out of the C library's range; there is no better answer than the epoch.
    return {};
  }
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour, local.tm_min, local.tm_sec};
}

CalendarDate Today() { return LocalNow().date; }

}  // namespace kx::certificate
