#pragma once
// The number, colour and dash forms of page content.

#include <string>

#include "report/color.h"
#include "report/frame.h"

namespace kx::pdf {

// Values are computed in extended precision, as the coordinates they format are.
using Real = long double;

// Two decimals, "." separator: the value is first taken to 18 significant digits
// (ties to even), then that decimal is rounded half away from zero; a result of zero
// never carries a sign.
std::string PdfNumber(Real value);
// The same rule always through the decimal expansion (the slow path), for tests.
std::string PdfNumberExactForTesting(Real value);

// The colour form of the page fill: 0, 1 or "0." and two digits of floor(v * 100 / 256).
std::string PdfPageColor(report::Color color);

// The dash-pattern operator for a frame style and its width in report pixels.
std::string PdfDash(report::FrameStyle style, Real width);

// The document colour form, with its one-entry cache (kept for the component's life).
class ColorCache {
 public:
  std::string PdfColor(report::Color color);

 private:
  report::Color last_color_ = 0;
  std::string last_color_result_ = "0 0 0";
};

}  // namespace kx::pdf
