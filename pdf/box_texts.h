#pragma once
// The six formatted numbers of a view's box that every drawing road shares.

#include <string>

#include "pdf/content_stream.h"
#include "report/report_object.h"

namespace kx::pdf {

struct BoxTexts {
  std::string xl, yt, xr, yb, bw, bh;

  static BoxTexts Of(const report::View& view, const PageGeometry& g) {
    return {PdfNumber(g.PdfX(view.abs_left)),
            PdfNumber(g.PdfY(view.abs_top)),
            PdfNumber(g.PdfX(Real(view.abs_left) + Real(view.width))),
            PdfNumber(g.PdfY(Real(view.abs_top) + Real(view.height))),
            PdfNumber(kPointsPerPixel * view.width),
            PdfNumber(kPointsPerPixel * view.height)};
  }
  // The link rectangle: left x, bottom y, right x, top y.
  std::string Rect() const { return xl + " " + yb + " " + xr + " " + yt; }
};

}  // namespace kx::pdf
