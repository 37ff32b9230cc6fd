// Prints, in the environment it is started with, the month names and the local time as
// Qt gives them and as the certificate's own code does, for the month-name tests:
//   kx-date-probe qt|ours|now
// "now" prints two lines, Qt's and ours, of the same second ("yyyy-MM-dd HH:mm:ss").

#include <QDateTime>
#include <QLocale>
#include <cstdio>
#include <cstring>

#include "certificate/calendar_date.h"
#include "certificate/month_names.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "qt") == 0) {
    const QLocale system = QLocale::system();
    for (int m = 1; m <= 12; ++m) std::printf("%s\n", system.standaloneMonthName(m).toStdString().c_str());
    return 0;
  }
  if (std::strcmp(argv[1], "ours") == 0) {
    for (std::string_view name : kx::certificate::SystemMonthNames()) {
      std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
    }
    return 0;
  }
  if (std::strcmp(argv[1], "now") == 0) {
    // Ours on both sides of Qt's: equal, they saw the same second as Qt did.
    for (int attempt = 0; attempt < 5; ++attempt) {
      const kx::certificate::LocalDateTime before = kx::certificate::LocalNow();
      const QDateTime qt = QDateTime::currentDateTime();
      const kx::certificate::LocalDateTime after = kx::certificate::LocalNow();
      if (!(before == after)) continue;
      std::printf("%s\n%04d-%02d-%02d %02d:%02d:%02d\n",
                  qt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString().c_str(), before.date.year,
                  before.date.month, before.date.day, before.hour, before.minute, before.second);
      return 0;
    }
    return 1;
  }
  return 2;
}
