#pragma once
// Paints, without Qt, the views a certificate puts into its page bitmap: a JPEG
// picture (or none) on a solid fill, with the very pixels the QPainter road
// gives them (the same rounding of boxes, the same reduction of the picture).
// A program that draws nothing else needs no Qt Gui loaded at all.

#include <memory>
#include <string>

#include "report/raster/jpeg_row_stream.h"
#include "report/view_painter.h"

namespace kx::report::raster {

class RasterViewPainter : public ViewPainter {
 public:
  RasterViewPainter();
  ~RasterViewPainter() override;

  // Whether Draw paints `view` exactly as the QPainter road would: a picture view
  // whose bytes are none or a whole JPEG, with a clear or solid fill and no frame
  // painted into the bitmap. Draw still refuses a JPEG the row stream does not take
  // at the size it is drawn at (one side enlarged, the other reduced).
  bool CanPaint(const View& view) const;

  // Raises ViewPaintError for a view CanPaint refuses, and std::bad_alloc when the
  // picture's memory cannot be had: a blank bitmap must not pass for a painted one.
  void Draw(View& view, RgbBitmap& canvas, double scale_x, double scale_y, double offset_x,
            double offset_y) override;

  // For a view CanPaint takes: its class, box, fill, picture fit and the picture's
  // bytes (by identity, held). Draw reads nothing else, frame included, as CanPaint
  // allows only frames it does not paint.
  std::optional<PaintKey> KeyOf(const View& view) const override;

  std::size_t decodes() const { return decodes_; }  // how often picture bytes were decoded

 private:
  struct Rows;
  // Rows [first, first + count) of the view's picture at `size`, 3 bytes a pixel.
  // When streamed and `direct` is given, they are decoded into `direct`,
  // `direct_stride` bytes apart, and no rows are returned.
  Rows PictureRows(const PictureView& view, PixelSize size, int first, int count, std::uint8_t* direct,
                   std::ptrdiff_t direct_stride);
  Rows KeepWhole(const PictureView& view, PixelSize size, int first);

  // The last picture CanPaint looked at, and whether it is a whole JPEG.
  mutable std::weak_ptr<const std::string> checked_;
  mutable const std::string* checked_address_ = nullptr;
  mutable bool checked_jpeg_ = false;

  JpegRowStream stream_;
  std::shared_ptr<const std::string> stream_bytes_;  // kept alive while libjpeg reads them
  PixelSize stream_size_;
  // Once a picture has been streamed at a size, the next painting of it decodes it
  // whole and keeps it: a batch of certificates decodes the artwork twice, not once each.
  std::weak_ptr<const std::string> streamed_;
  const std::string* streamed_address_ = nullptr;
  PixelSize streamed_size_;
  std::weak_ptr<const std::string> kept_source_;
  const std::string* kept_address_ = nullptr;
  PixelSize kept_size_;
  std::unique_ptr<std::uint8_t[]> kept_;
  std::unique_ptr<std::uint8_t[]> band_;
  std::size_t band_bytes_ = 0;
  std::size_t decodes_ = 0;
};

}  // namespace kx::report::raster
