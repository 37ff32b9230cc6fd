#pragma once
// Keeps only digits, commas and hyphens in the page-numbers edit, whether the text is typed,
// pasted or dropped; everything else is dropped silently.

#include <QValidator>

namespace kx::pdf::dialog {

class PageNumbersValidator : public QValidator {
 public:
  using QValidator::QValidator;

  static bool Allowed(QChar c) { return (c >= u'0' && c <= u'9') || c == u',' || c == u'-'; }

  State validate(QString& input, int& pos) const override;
};

}  // namespace kx::pdf::dialog
