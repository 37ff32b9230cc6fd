#pragma once
// Paints, without Qt, the views a certificate puts into its page bitmap: a JPEG
// picture (or none) or a Code 128 bar code on a solid fill, with the very pixels
// the QPainter road gives them (the same rounding of boxes and bars, the same
// reduction of the picture). A program that draws nothing else needs no Qt Gui
// loaded at all.

#include <memory>
#include <string>

#include "report/raster/picture_source.h"
#include "report/view_painter.h"

namespace kx::report::raster {

class RasterViewPainter : public ViewPainter {
 public:
  RasterViewPainter();
  ~RasterViewPainter() override;

  // Whether Draw paints `view` exactly as the QPainter road would: a picture view
  // whose bytes are none or a whole JPEG, or a bar code view, with a clear or solid
  // fill, and a frame left out or one that paints nothing. Draw still refuses a JPEG
  // the row stream does not take at the size it is drawn at (one side enlarged, the
  // other reduced), and a text the symbol cannot hold, as the QPainter road does.
  bool CanPaint(const View& view, FramePainting frame) const;

  // Raises ViewPaintError for a view CanPaint refuses or a bar code text the symbol
  // cannot hold (with the QPainter road's message, after painting the fill), and
  // std::bad_alloc when the picture's memory cannot be had: a blank bitmap must not
  // pass for a painted one.
  void Draw(const View& view, RgbBitmap& canvas, double scale_x, double scale_y, double offset_x, double offset_y,
            FramePainting frame) override;

  // For a view CanPaint takes: its class, box, fill, and a picture's fit and bytes
  // (by identity, held) or a bar code's text. Draw reads nothing else, frame
  // included, as CanPaint allows only frames it does not paint. None for a bar code
  // whose text the symbol cannot hold: it is refused, naming the view, every time.
  std::optional<PaintKey> KeyOf(const View& view, FramePainting frame) const override;

  std::size_t decodes() const { return pictures_.decodes(); }  // how often picture bytes were decoded

 private:
  // The last picture CanPaint looked at, and whether it is a whole JPEG.
  mutable PictureId checked_;
  mutable bool checked_jpeg_ = false;

  // One whole picture kept: a batch of certificates decodes the artwork twice, not once each.
  PictureSource pictures_{1};
};

}  // namespace kx::report::raster
