#include "certificate/certificate_dates.h"

#include <cstdio>
#include <stdexcept>

namespace kx::certificate {

std::string FormatGrantDate(const CalendarDate& date, const MonthNames& months) {
  if (date.month < 1 || date.month > 12) throw std::invalid_argument("month out of range");
  // The month name stands alone before the day, so the nominative form is the right one
  // where a language has two.
  char digits[32];
  std::snprintf(digits, sizeof digits, " %02d, %04d", date.day, date.year);
  return std::string(months[static_cast<std::size_t>(date.month - 1)]) + digits;
}

std::string GrantLine(const CalendarDate& date, const MonthNames& months) {
  return "Granted: " + FormatGrantDate(date, months);
}

std::string DefaultPdfFileName(const LocalDateTime& now) {
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d.%02d.%02d", now.date.month, now.date.day, now.date.year,
                now.hour, now.minute, now.second);
  return std::string("Kestrolux Certificate - ") + stamp + ".pdf";
}

}  // namespace kx::certificate
