/*
 * Converts user-typed text to int, accepting an optional sign and decimal digits within int range,
 * and raises ConversionError otherwise.
 */
#include "report/str_to_int.h"

#include "report/report_error.h"

namespace kx::report {

int StrToInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) throw ConversionError(text);
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') throw ConversionError(text);
    value = value * 10 + (text[i] - '0');
    // The check runs after each digit, so value stays far from long long's limit. 2147483648
    // itself passes so that "-2147483648" converts; without a minus, the check after the sign
    // refuses it.
    if (value > 2147483648LL) throw ConversionError(text);
  }
  if (negative) value = -value;
  if (value > 2147483647LL) throw ConversionError(text);
  return static_cast<int>(value);
}

}  // namespace kx::report
