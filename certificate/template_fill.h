#pragma once
// Filling a template of the user's own: the name and date go where the built-in
// certificate puts them (NameMemo, DateMemo) and into "{{name}}" and "{{date}}"; a
// data file's columns into "{{column}}" in memo texts, bar code texts and links.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/report.h"

namespace kx::certificate {

// What one certificate's placeholders stand for.
struct CertificateFields {
  std::u16string name;  // as the certificate shows it: upper case
  std::u16string date;  // as the grant line shows it, after "Granted: "
  // A data file's header names (as written) and this row's fields; "name" and
  // "date" are the two above whatever a column of that name holds.
  std::vector<std::pair<std::string, std::u16string>> columns;

  const std::u16string* Find(std::string_view placeholder) const;
};

// A placeholder as the template holds it: its name and where it stands
// ("the text of view 'CourseMemo'").
struct PlaceholderUse {
  std::string name;
  std::string where;
};

// Remembers the template's texts as loaded, so that every certificate is filled from
// them and not from the one before. The report must outlive the filler.
class TemplateFiller {
 public:
  explicit TemplateFiller(report::Report& report);

  const std::vector<PlaceholderUse>& uses() const { return uses_; }
  // A NameMemo, or "{{name}}" in a text a reader sees (a memo or bar code).
  bool ShowsName() const { return shows_name_; }
  // Some bar code's text holds a placeholder: it differs from certificate to certificate.
  bool FillsBarCodes() const { return fills_bar_codes_; }

  // Every text with placeholders is set from its text as loaded; NameMemo and
  // DateMemo without placeholders take the name and "Granted: " with the date, as
  // on the built-in certificate.
  void Fill(const CertificateFields& fields);

 private:
  struct Slot {
    std::u16string* text;
    std::u16string loaded;
  };
  std::vector<Slot> slots_;
  std::vector<PlaceholderUse> uses_;
  std::u16string* name_memo_ = nullptr;
  std::u16string* date_memo_ = nullptr;
  bool shows_name_ = false;
  bool fills_bar_codes_ = false;
};

}  // namespace kx::certificate
