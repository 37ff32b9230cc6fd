/*
 * Strips disallowed characters and always answers Acceptable.
 */
#include "pdf/dialog/page_numbers_validator.h"

namespace kx::pdf::dialog {

QValidator::State PageNumbersValidator::validate(QString& input, int& pos) const {
  QString kept;
  kept.reserve(input.size());
  int cursor = pos;
  for (qsizetype i = 0; i < input.size(); ++i) {
    if (Allowed(input[i])) {
      kept += input[i];
    } else if (i < pos) {
      // Each character dropped before the cursor moves the cursor one place left: "1a2" with pos 2
      // becomes "12" with pos 1.
      --cursor;
    }
  }
  input = kept;
  pos = cursor;
  return Acceptable;
}

}  // namespace kx::pdf::dialog
