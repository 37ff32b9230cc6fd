// The date line and the default file name of the certificate commands.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include "certificate/certificate_dates.h"

namespace {

using kx::certificate::DefaultPdfFileName;
using kx::certificate::FormatGrantDate;
using kx::certificate::GrantLine;

struct DateCase {
  const char* locale;
  QDate date;
  const char* expected;
};

class GrantDateTable : public ::testing::TestWithParam<DateCase> {};

TEST_P(GrantDateTable, MonthNameOfTheLocaleTwoDigitDayFourDigitYear) {
  const DateCase& c = GetParam();
  EXPECT_EQ(FormatGrantDate(c.date, QLocale(QString::fromLatin1(c.locale))).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, GrantDateTable,
    ::testing::Values(DateCase{"en_US", QDate(2026, 12, 16), "December 16, 2026"},
                      DateCase{"en_US", QDate(2017, 1, 5), "January 05, 2017"},
                      DateCase{"en_GB", QDate(2024, 2, 29), "February 29, 2024"},
                      DateCase{"de_DE", QDate(2026, 12, 16), "Dezember 16, 2026"},
                      DateCase{"de_DE", QDate(2017, 1, 5), "Januar 05, 2017"},
                      DateCase{"fr_FR", QDate(2023, 8, 1), "août 01, 2023"},
                      DateCase{"en_US", QDate(999, 3, 9), "March 09, 0999"}));

TEST(GrantLine, PrefixIsNeverTranslated) {
  EXPECT_EQ(GrantLine(QDate(2017, 1, 5), QLocale(QLocale::German, QLocale::Germany)).toStdString(),
            "Granted: Januar 05, 2017");
  EXPECT_EQ(GrantLine(QDate(2017, 1, 5), QLocale(QLocale::English, QLocale::UnitedStates)).toStdString(),
            "Granted: January 05, 2017");
}

TEST(DefaultPdfFileName, MonthFirstTwentyFourHourClock) {
  EXPECT_EQ(DefaultPdfFileName(QDateTime(QDate(2017, 1, 18), QTime(14, 5, 9))).toStdString(),
            "Kestrolux Certificate - 01.18.2017 14.05.09.pdf");
  EXPECT_EQ(DefaultPdfFileName(QDateTime(QDate(2026, 12, 6), QTime(0, 0, 0))).toStdString(),
            "Kestrolux Certificate - 12.06.2026 00.00.00.pdf");
  EXPECT_EQ(DefaultPdfFileName(QDateTime(QDate(2026, 12, 6), QTime(23, 59, 59))).toStdString(),
            "Kestrolux Certificate - 12.06.2026 23.59.59.pdf");
}

TEST(DefaultPdfFileName, SameSecondGivesTheSameName) {
  const QDateTime a(QDate(2020, 5, 4), QTime(3, 2, 1, 10));
  const QDateTime b(QDate(2020, 5, 4), QTime(3, 2, 1, 990));
  EXPECT_EQ(DefaultPdfFileName(a), DefaultPdfFileName(b));
}

}  // namespace
