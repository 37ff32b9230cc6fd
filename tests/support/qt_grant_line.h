#pragma once
// The certificate's date line as Qt would write it: the expectation the programs'
// own month-name table is held against.

#include <QDate>
#include <QLocale>
#include <QString>
#include <string>

namespace kx::test {

inline std::string QtGrantLine(const QDate& date, const QLocale& locale) {
  return (QStringLiteral("Granted: ") + locale.standaloneMonthName(date.month(), QLocale::LongFormat) +
          QString::asprintf(" %02d, %04d", date.day(), date.year()))
      .toStdString();
}

inline std::string QtGrantLineToday(const QLocale& locale) { return QtGrantLine(QDate::currentDate(), locale); }

}  // namespace kx::test
