#pragma once
// The two date texts of the certificate commands.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace kx::certificate {

// "mmmm dd, yyyy": the locale's full month name, the day with two digits, the year with
// four, e.g. "January 05, 2017" or, in German, "Januar 05, 2017".
QString FormatGrantDate(const QDate& date, const QLocale& locale);

// "Granted: " and the date above; the prefix is never translated.
QString GrantLine(const QDate& date, const QLocale& locale);

// "Kestrolux Certificate - mm.dd.yyyy hh.mm.ss.pdf" (month first, 24-hour clock).
QString DefaultPdfFileName(const QDateTime& now);

}  // namespace kx::certificate
