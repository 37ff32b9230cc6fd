#pragma once
// How large a picture view draws its picture, in report pixels. Every painter
// places pictures by this, so they agree to the pixel.

#include <algorithm>

#include "report/report_object.h"

namespace kx::report {

struct DrawnSize {
  double width = 0;
  double height = 0;
};

// A picture's pixel is one report pixel unless the view stretches it: to its box,
// or, keeping the aspect ratio, as large as the box allows.
inline DrawnSize PictureDrawnSize(const PictureView& view, double natural_width, double natural_height) {
  if (!view.stretched) return {natural_width, natural_height};
  if (!view.keep_aspect_ratio) return {view.width, view.height};
  const double factor = std::min(view.width / natural_width, view.height / natural_height);
  return {natural_width * factor, natural_height * factor};
}

}  // namespace kx::report
