#pragma once
// Filling the template: the recipient's name and the grant line.

#include <QDate>
#include <QLocale>
#include <string_view>

#include "report/report.h"

namespace kx::certificate {

// Sets NameMemo to the name upper-cased for the user's locale and DateMemo to
// "Granted: <month> dd, yyyy" with the month name of `locale`. Raises report::ReportError
// when the template lacks either field.
void FillCertificate(report::Report& report, std::u16string_view recipient_name, const QDate& today,
                     const QLocale& locale);

}  // namespace kx::certificate
