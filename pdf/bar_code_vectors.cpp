/*
 * Draws a QR bar code view as filled vector rectangles. The view's text is encoded first, and a
 * failed encoding raises PdfError with the view's name escaped and shortened. Next comes the
 * optional background fill. PlaceQr gives the module size and origin, and DarkRuns gives each
 * row's dark stretches. These stretches go into one path, one content line per row through
 * AppendOp and EndLine, filled once in black. The frame lines are drawn last.
 */
#include "pdf/bar_code_vectors.h"

#include <cmath>
#include <string>

#include "pdf/pdf_error.h"
#include "pdf/vector_drawing.h"
#include "platform/message_text.h"
#include "report/qr_symbol.h"

namespace kx::pdf {

namespace {

// A page coordinate in whole hundredths of a point, as it is written: neighbouring
// modules then share their edges exactly.
long long Hundredths(Real points) { return std::llround(points * 100); }

// Converts the whole hundredths back to points.
std::string HundredthsText(long long value) { return PdfNumber(Real(value) / 100); }

}  // namespace

void DrawQrCodeView(const PageContext& page, const report::BarCodeView& view, const BoxTexts& box) {
  const report::QrEncoding encoding = report::EncodeQr(view.text, view.error_correction, view.version);
  if (!encoding.problem.empty()) {
    throw PdfError("The bar code of view \"" + platform::EscapeControls(platform::CutForMessage(view.name)) +
                   "\" cannot be drawn: " + encoding.problem);
  }
  ContentStream& out = page.content;
  if (view.color != report::kClNone && view.brush_style != report::BrushStyle::kClear) {
    // A hatch under a symbol would only stop it being read: every brush but clear fills.
    out.WriteOp(page.colors.PdfColor(view.color), "rg");
    out.WriteOp(box.xl + " " + box.yb + " " + box.bw + " " + box.bh, "re");
    out.WriteOp("", "f");
  }

  const report::QrSymbol& symbol = encoding.symbol;
  const report::QrPlacement place =
      report::PlaceQr(symbol, view.quiet_zone, view.abs_left, view.abs_top, view.width, view.height);
  const PageGeometry& g = page.geometry;
  // With no room for a module, no modules are drawn, but the frame still is.
  if (place.module > 0) {
    const auto x = [&](int column) { return Hundredths(g.PdfX(Real(place.left) + Real(column) * place.module)); };
    const auto y = [&](int row) { return Hundredths(g.PdfY(Real(place.top) + Real(row) * place.module)); };
    out.WriteOp(page.colors.PdfColor(report::kClBlack), "rg");
    // -1 means no line is open yet.
    int row = -1;
    for (const report::QrRun& run : report::DarkRuns(symbol)) {
      if (run.row != row) {
        if (row >= 0) out.EndLine();
        row = run.row;
      }
      // Each edge is rounded on its own, and the width is taken as the difference, so a run ending
      // at a column and one starting there share the same rounded edge.
      const long long left = x(run.column), right = x(run.column + run.length);
      // PdfY flips the axis, so the row's top is the larger number and top - bottom is a positive
      // height.
      const long long top = y(run.row), bottom = y(run.row + 1);
      out.AppendOp(HundredthsText(left) + " " + HundredthsText(bottom) + " " + HundredthsText(right - left) + " " +
                       HundredthsText(top - bottom),
                   "re");
    }
    // Only when some run was written, so "f" never follows an empty path.
    if (row >= 0) {
      out.EndLine();
      out.WriteOp("", "f");
    }
  }
  DrawFrameLines(page, view, box);
}

}  // namespace kx::pdf
