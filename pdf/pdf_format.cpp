#include "pdf/pdf_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kx::pdf {

namespace {

// The exact rule through the decimal expansion; slow, so kept for values near a tie.
std::string PdfNumberByDigits(Real value) {
  // 18 significant digits, correctly rounded (ties to even) by the C library.
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.17Le", value);
  if (!std::strchr(digits, 'e')) return "0.00";  // inf or nan: nothing sensible to write
  const bool negative = digits[0] == '-';
  const char* p = digits + (negative ? 1 : 0);
  // Mantissa digits d0.d1...d17 and the decimal exponent.
  std::string mantissa;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') mantissa += *p;
  }
  const int exponent = std::atoi(p + 1);
  // Value = 0.mantissa * 10^(exponent + 1). Build integer hundredths, rounding on the third decimal.
  const int point = exponent + 1;  // digits before the decimal point
  std::string whole_and_two;       // digits of value * 100, truncated
  int next_digit = 0;              // the third decimal
  const int keep = point + 2;
  if (keep <= 0) {
    whole_and_two = "0";
    next_digit = keep == 0 ? mantissa[0] - '0' : 0;
  } else {
    for (int i = 0; i < keep; ++i) whole_and_two += i < static_cast<int>(mantissa.size()) ? mantissa[i] : '0';
    next_digit = keep < static_cast<int>(mantissa.size()) ? mantissa[keep] - '0' : 0;
  }
  // Add one hundredth when the third decimal is 5 or more (half away from zero).
  if (next_digit >= 5) {
    int i = static_cast<int>(whole_and_two.size()) - 1;
    for (; i >= 0; --i) {
      if (whole_and_two[i] == '9') {
        whole_and_two[i] = '0';
      } else {
        ++whole_and_two[i];
        break;
      }
    }
    if (i < 0) whole_and_two.insert(whole_and_two.begin(), '1');
  }
  const size_t first = whole_and_two.find_first_not_of('0');
  std::string hundredths = first == std::string::npos ? "0" : whole_and_two.substr(first);
  while (hundredths.size() < 3) hundredths.insert(hundredths.begin(), '0');
  std::string out = hundredths.substr(0, hundredths.size() - 2) + "." + hundredths.substr(hundredths.size() - 2);
  if (negative && out != "0.00") out.insert(out.begin(), '-');
  return out;
}

}  // namespace

std::string PdfNumber(Real value) {
  // Away from a tie at the third decimal, rounding the value itself gives the same
  // hundredths as rounding its 18-digit decimal; that is nearly every coordinate.
  const Real magnitude = value < 0 ? -value : value;
  if (!(magnitude < 1e9L)) return PdfNumberByDigits(value);
  const Real scaled = magnitude * 100;
  const Real whole = std::floor(scaled);
  const Real fraction = scaled - whole;
  if (fraction > 0.5L - 1e-6L && fraction < 0.5L + 1e-6L) return PdfNumberByDigits(value);
  const auto hundredths = static_cast<unsigned long long>(fraction > 0.5L ? whole + 1 : whole);
  char text[32];
  char* p = text + sizeof text;
  *--p = static_cast<char>('0' + hundredths % 10);
  *--p = static_cast<char>('0' + hundredths / 10 % 10);
  *--p = '.';
  unsigned long long units = hundredths / 100;
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units);
  if (value < 0 && hundredths != 0) *--p = '-';
  return std::string(p, text + sizeof text);
}

std::string PdfNumberExactForTesting(Real value) { return PdfNumberByDigits(value); }

namespace {

std::string PageComponent(unsigned v) {
  if (v == 0) return "0";
  if (v == 255) return "1";
  const unsigned n = v * 100 / 256;
  char text[16];  // room for any unsigned, though a colour component gives two digits
  std::snprintf(text, sizeof text, "0.%02u", n);
  return text;
}

}  // namespace

std::string PdfPageColor(report::Color color) {
  const auto rgb = report::ColorToRgb(color);
  return PageComponent(report::RedOf(rgb)) + " " + PageComponent(report::GreenOf(rgb)) + " " +
         PageComponent(report::BlueOf(rgb));
}

std::string PdfDash(report::FrameStyle style, Real width) {
  const std::string dash = PdfNumber(6 * width) + " ";
  const std::string dot = PdfNumber(2 * width) + " ";
  using report::FrameStyle;
  switch (style) {
    case FrameStyle::kDash: return "[" + dash + "] 0 d";
    case FrameStyle::kDot: return "[" + dot + dash + "] 0 d";
    case FrameStyle::kDashDot: return "[" + dash + dash + dot + dash + "] 0 d";
    case FrameStyle::kDashDotDot: return "[" + dash + dash + dot + dash + dot + dash + "] 0 d";
    case FrameStyle::kSolid:
    case FrameStyle::kDouble:
    case FrameStyle::kAltDot:
    case FrameStyle::kSquare: break;
  }
  return "[] 0 d";
}

std::string ColorCache::PdfColor(report::Color color) {
  if (color == report::kClBlack) return "0 0 0";
  if (color == report::kClWhite) return "1 1 1";
  if (color == last_color_) return last_color_result_;
  const auto rgb = report::ColorToRgb(color);
  last_color_result_ = PdfNumber(report::RedOf(rgb) / Real(255)) + " " + PdfNumber(report::GreenOf(rgb) / Real(255)) +
                       " " + PdfNumber(report::BlueOf(rgb) / Real(255));
  last_color_ = color;
  return last_color_result_;
}

}  // namespace kx::pdf
