#pragma once
// Filling the template: the recipient's name and the grant line.

#include <string_view>

#include "certificate/calendar_date.h"
#include "certificate/month_names.h"
#include "certificate/template_fill.h"
#include "report/report.h"

namespace kx::certificate {

// Sets NameMemo to the name upper-cased for the user's locale and DateMemo to
// "Granted: <month> dd, yyyy" with the month names given. Raises report::ReportError
// when the template lacks either field.
void FillCertificate(report::Report& report, std::u16string_view recipient_name, const CalendarDate& today,
                     const MonthNames& months);

// The fields of a certificate for the name and date alone: the name upper-cased for
// the user's locale, the date as the grant line writes it after "Granted: ".
CertificateFields CertificateFieldsOf(std::u16string_view recipient_name, const CalendarDate& today,
                                      const MonthNames& months);

}  // namespace kx::certificate
