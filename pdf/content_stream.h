#pragma once
// A page's content buffer and the mapping from report pixels to page points.

#include <string>
#include <string_view>

#include "pdf/pdf_format.h"
#include "report/frame.h"

namespace kx::pdf {

// Report pixels are 1/96 inch, page points 1/72.
inline constexpr Real kPointsPerPixel = 0.75L;

// The current page: its size in points and the small offsets its margins add.
struct PageGeometry {
  Real width = 0;
  Real height = 0;
  Real margin_left = 0;
  Real margin_top = 0;

  Real PdfX(Real x) const { return kPointsPerPixel * x + margin_left; }
  Real PdfY(Real y) const { return (height - margin_top) - kPointsPerPixel * y; }
  std::string PdfPoint(Real x, Real y) const { return PdfNumber(PdfX(x)) + " " + PdfNumber(PdfY(y)); }
};

// Every operator of a page goes through here, so that the page's spacing and line ends
// are decided in one place.
class ContentStream {
 public:
  // Operands, a blank and the operator as one line; either part may be empty.
  void WriteOp(std::string_view operands, std::string_view op);
  // Operands, a blank, the operator and a blank, leaving the line open for the next
  // operator (paths drawn on one line).
  void AppendOp(std::string_view operands, std::string_view op);
  // Ends the line that AppendOp left open.
  void EndLine() { bytes_.append("\r\n"); }
  // The dash pattern of a frame style at a width in report pixels.
  void SetDash(report::FrameStyle style, Real width) { WriteLine(PdfDash(style, width)); }

  void PathMoveTo(const PageGeometry& g, Real x, Real y) { WriteOp(g.PdfPoint(x, y), "m"); }
  void PathLineTo(const PageGeometry& g, Real x, Real y) { WriteOp(g.PdfPoint(x, y), "l"); }
  void PathCurveTo(const PageGeometry& g, Real x1, Real y1, Real x2, Real y2, Real x3, Real y3) {
    WriteOp(g.PdfPoint(x1, y1) + " " + g.PdfPoint(x2, y2) + " " + g.PdfPoint(x3, y3), "c");
  }

  const std::string& bytes() const { return bytes_; }
  void Clear() { bytes_.clear(); }

 private:
  void WriteLine(std::string_view text) {
    bytes_.append(text);
    bytes_.append("\r\n");
  }

  std::string bytes_;
};

inline void ContentStream::WriteOp(std::string_view operands, std::string_view op) {
  if (operands.empty()) {
    WriteLine(op);
  } else if (op.empty()) {
    WriteLine(operands);
  } else {
    bytes_.append(operands);
    bytes_ += ' ';
    WriteLine(op);
  }
}

inline void ContentStream::AppendOp(std::string_view operands, std::string_view op) {
  if (!operands.empty()) {
    bytes_.append(operands);
    bytes_ += ' ';
  }
  bytes_.append(op);
  bytes_ += ' ';
}

}  // namespace kx::pdf
