#pragma once
// Month names of the user's locale without Qt: the names QLocale gives, from a table
// taken from Qt's locale data when building, for a locale name read as Qt reads it.

#include <array>
#include <string>
#include <string_view>

namespace kx::certificate {

// January to December, full and standing alone (the nominative where a language has
// two forms), UTF-8.
using MonthNames = std::array<std::string_view, 12>;

// The names of the locale Qt settles on for `locale_name`: "de_DE.UTF-8", "sr_RS@latin",
// "zh_Hant_TW", "de-AT", "pt". A language Qt does not know, "C", "POSIX", "" and
// anything it cannot read give the C locale's English names.
MonthNames MonthNamesOf(std::string_view locale_name);

// The locale dates follow: the first non-empty of LC_ALL, LC_TIME and LANG (null for
// unset), else "C".
std::string_view DateLocaleName(const char* lc_all, const char* lc_time, const char* lang);

// MonthNamesOf(DateLocaleName(...)) for this process's environment, as
// QLocale::system().standaloneMonthName gives them.
MonthNames SystemMonthNames();

}  // namespace kx::certificate
