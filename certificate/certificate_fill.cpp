/*
 * Turns a recipient name and a date into the certificate's two texts and writes them into the
 * template. CertificateFieldsOf builds the upper-cased name and the date text; FillCertificate
 * looks up NameMemo and DateMemo by name and writes the name and "Granted: " before the date.
 */
#include "certificate/certificate_fill.h"

#include "certificate/certificate_dates.h"
#include "certificate/certificate_template.h"
#include "platform/case_mapping.h"
#include "platform/text_conversion.h"
#include "report/report_error.h"

namespace kx::certificate {

namespace {

// A missing object and an object that is not a memo both raise ReportError naming the field.
report::MemoView& Memo(report::Report& report, const char* name) {
  auto* memo = dynamic_cast<report::MemoView*>(report.FindObject(name));
  if (!memo) throw report::ReportError(std::string("The certificate template has no text field ") + name);
  return *memo;
}

}  // namespace

void FillCertificate(report::Report& report, std::u16string_view recipient_name, const CalendarDate& today,
                     const MonthNames& months) {
  const CertificateFields fields = CertificateFieldsOf(recipient_name, today, months);
  // NameMemo is written before DateMemo is looked up, so a template lacking only DateMemo throws
  // with the name already set.
  Memo(report, kNameMemo).text = fields.name;
  Memo(report, kDateMemo).text = u"Granted: " + fields.date;
}

CertificateFields CertificateFieldsOf(std::u16string_view recipient_name, const CalendarDate& today,
                                      const MonthNames& months) {
  CertificateFields fields;
  fields.name = platform::ToUpperLocale(recipient_name);
  // FormatGrantDate throws std::invalid_argument for a month outside 1 to 12, before any
  // conversion.
  fields.date = platform::Utf8ToUtf16(FormatGrantDate(today, months));
  return fields;
}

}  // namespace kx::certificate
