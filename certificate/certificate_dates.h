#pragma once
// The two date texts of the certificate commands.

#include <string>

#include "certificate/calendar_date.h"
#include "certificate/month_names.h"

namespace kx::certificate {

// "mmmm dd, yyyy": the locale's full month name, the day with two digits, the year with
// four, e.g. "January 05, 2017" or, in German, "Januar 05, 2017". UTF-8.
std::string FormatGrantDate(const CalendarDate& date, const MonthNames& months);

// "Granted: " and the date above; the prefix is never translated.
std::string GrantLine(const CalendarDate& date, const MonthNames& months);

// "Kestrolux Certificate - mm.dd.yyyy hh.mm.ss.pdf" (month first, 24-hour clock).
std::string DefaultPdfFileName(const LocalDateTime& now);

}  // namespace kx::certificate
