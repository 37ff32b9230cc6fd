#pragma once
// Calendar dates and the local time of day without Qt.

namespace kx::certificate {

struct CalendarDate {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

struct LocalDateTime {
  CalendarDate date;
  int hour = 0;  // 0 to 23
  int minute = 0;
  int second = 0;  // 0 to 60 (a leap second)
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Now on the local clock, in the time zone the C library takes from TZ (or the system's
// zone without it), as QDateTime::currentDateTime() gives it.
LocalDateTime LocalNow();

// The date part of LocalNow().
CalendarDate Today();

}  // namespace kx::certificate
