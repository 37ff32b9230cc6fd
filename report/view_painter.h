#pragma once
// How exporters get a view painted without knowing how views paint themselves:
// the painting layer implements this on top of its canvas.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/report_object.h"

namespace kx::report {

// 24-bit RGB pixels, rows top to bottom, each row `stride` bytes (at least 3 * width).
struct RgbBitmap {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::uint8_t* pixels = nullptr;  // not owned: the caller keeps the memory alive
};

struct RealBounds {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// A painter that cannot draw a view raises this: the export then fails rather
// than write a bitmap that silently leaves the view out.
class ViewPaintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Everything a painter reads from a view to paint it: two views with equal keys,
// drawn at the same size, scale and offsets, come out as the same pixels. Data the
// text names by address is held by `hold`, so that the address cannot be reused for
// other data while the key is kept.
struct PaintKey {
  std::string text;
  std::shared_ptr<const void> hold;
};

// Whether Draw paints a view's frame. The PDF writer strokes frames as vector lines
// over the image and asks for views without them, painted as if the frame had no
// width: no lines, no shadow, and a memo's text laid out as in a box without lines.
enum class FramePainting { kPainted, kLeftOut };

class ViewPainter {
 public:
  virtual ~ViewPainter() = default;
  // The rectangle the view paints, absolute report pixels, frame included.
  virtual RealBounds GetRealBounds(const View& view) const {
    return {view.abs_left, view.abs_top, view.abs_left + view.width, view.abs_top + view.height};
  }
  // Paints the view scaled by (scale_x, scale_y) with its top-left corner at
  // abs_left * scale_x + offset_x, abs_top * scale_y + offset_y. The view is not changed.
  virtual void Draw(const View& view, RgbBitmap& canvas, double scale_x, double scale_y, double offset_x,
                    double offset_y, FramePainting frame) = 0;
  // The view's key when its pixels depend on nothing else, so that an exporter may
  // reuse what it made of an earlier painting; none (the default) when the view must
  // be painted every time.
  virtual std::optional<PaintKey> KeyOf(const View& /*view*/, FramePainting /*frame*/) const {
    return std::nullopt;
  }
};

}  // namespace kx::report
