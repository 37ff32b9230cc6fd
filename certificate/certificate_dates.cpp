#include "certificate/certificate_dates.h"

namespace kx::certificate {

QString FormatGrantDate(const QDate& date, const QLocale& locale) {
  // The month name stands alone before the day, so the nominative form is the right one
  // where a language has two.
  return locale.standaloneMonthName(date.month(), QLocale::LongFormat) +
         QString::asprintf(" %02d, %04d", date.day(), date.year());
}

QString GrantLine(const QDate& date, const QLocale& locale) {
  return QStringLiteral("Granted: ") + FormatGrantDate(date, locale);
}

QString DefaultPdfFileName(const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  return QStringLiteral("Kestrolux Certificate - ") +
         QString::asprintf("%02d.%02d.%04d %02d.%02d.%02d", d.month(), d.day(), d.year(), t.hour(), t.minute(),
                           t.second()) +
         QStringLiteral(".pdf");
}

}  // namespace kx::certificate
