// The date line and the default file name of the certificate commands.

#include <gtest/gtest.h>

#include <stdexcept>

#include "certificate/certificate_dates.h"

namespace {

using kx::certificate::CalendarDate;
using kx::certificate::DefaultPdfFileName;
using kx::certificate::FormatGrantDate;
using kx::certificate::GrantLine;
using kx::certificate::LocalDateTime;
using kx::certificate::MonthNamesOf;

// One table row: a locale name, a date given as year, month and day, and the expected text.
struct DateCase {
  const char* locale;
  CalendarDate date;
  const char* expected;
};

class GrantDateTable : public ::testing::TestWithParam<DateCase> {};

TEST_P(GrantDateTable, MonthNameOfTheLocaleTwoDigitDayFourDigitYear) {
  const DateCase& c = GetParam();
  // Month names come from the named locale, not the process locale, so rows can mix locales in one
  // run.
  EXPECT_EQ(FormatGrantDate(c.date, MonthNamesOf(c.locale)), c.expected);
}

// Rows cover padding the day to two digits and the year to four (999 becomes 0999), locale names
// with and without an encoding suffix, and the C locale giving English names.
INSTANTIATE_TEST_SUITE_P(
    Locales, GrantDateTable,
    ::testing::Values(DateCase{"en_US", {2026, 12, 16}, "December 16, 2026"},
                      DateCase{"en_US", {2017, 1, 5}, "January 05, 2017"},
                      DateCase{"en_GB", {2024, 2, 29}, "February 29, 2024"},
                      DateCase{"de_DE", {2026, 12, 16}, "Dezember 16, 2026"},
                      DateCase{"de_DE", {2017, 1, 5}, "Januar 05, 2017"},
                      DateCase{"fr_FR", {2023, 8, 1}, "août 01, 2023"},
                      DateCase{"en_US", {999, 3, 9}, "March 09, 0999"},
                      // The nominative, not the genitive "мая" of a date.
                      DateCase{"ru_RU.UTF-8", {2025, 5, 9}, "май 09, 2025"},
                      DateCase{"de_AT.UTF-8", {2020, 1, 31}, "Jänner 31, 2020"},
                      DateCase{"C", {2001, 10, 10}, "October 10, 2001"}));

TEST(GrantLine, PrefixIsNeverTranslated) {
  // Only the month name follows the locale; "Granted: " stays English under de_DE too.
  EXPECT_EQ(GrantLine({2017, 1, 5}, MonthNamesOf("de_DE")), "Granted: Januar 05, 2017");
  EXPECT_EQ(GrantLine({2017, 1, 5}, MonthNamesOf("en_US")), "Granted: January 05, 2017");
}

TEST(GrantLine, AMonthOutsideTheYearIsRefused) {
  // Months run from 1 to 12; 0 and 13 both throw invalid_argument.
  EXPECT_THROW(GrantLine({2017, 0, 5}, MonthNamesOf("en_US")), std::invalid_argument);
  EXPECT_THROW(GrantLine({2017, 13, 5}, MonthNamesOf("en_US")), std::invalid_argument);
}

TEST(DefaultPdfFileName, MonthFirstTwentyFourHourClock) {
  // Month before day, dots between fields, and a 24-hour clock: hour 14, minute 5, second 9 become
  // 14.05.09.
  EXPECT_EQ(DefaultPdfFileName(LocalDateTime{{2017, 1, 18}, 14, 5, 9}), "Kestrolux Certificate - 01.18.2017 14.05.09.pdf");
  // Midnight is written 00.00.00, and month 12, day 6 give 12.06 with the day padded.
  EXPECT_EQ(DefaultPdfFileName(LocalDateTime{{2026, 12, 6}, 0, 0, 0}), "Kestrolux Certificate - 12.06.2026 00.00.00.pdf");
  EXPECT_EQ(DefaultPdfFileName(LocalDateTime{{2026, 12, 6}, 23, 59, 59}),
            "Kestrolux Certificate - 12.06.2026 23.59.59.pdf");
}

}  // namespace
