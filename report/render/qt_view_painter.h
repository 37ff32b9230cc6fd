#pragma once
// Views painted with QPainter: the one painter behind the preview, the printed
// page and the bitmaps the PDF writer turns into images.

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <string>

#include "report/render/picture_cache.h"
#include "report/report_page.h"
#include "report/view_painter.h"

namespace kx::report::render {

// Paints a memo's text into its box (device pixels) at the given scale; the
// background and the frame are painted around it.
using MemoTextPainter =
    std::function<void(QPainter& painter, const MemoView& memo, const QRectF& box, double scale_x, double scale_y)>;

// Told of a picture view whose bytes are no picture it can decode; the view is
// painted with its fill only.
using PictureWarning = std::function<void(const PictureView& view)>;

class QtViewPainter : public ViewPainter {
 public:
  // For every view kind of this engine, the rectangle painted is the view's box.
  RealBounds GetRealBounds(const View& view) const override;

  // Paints into the caller's 24-bit bitmap in place (no copy). Raises
  // std::bad_alloc when a picture finds no memory to be painted, and
  // ViewPaintError for a bar code whose text cannot be a symbol or a memo whose
  // text is too large to lay out. Offsets are split
  // into whole pixels, applied as a translation, and the fraction that remains,
  // so any whole-pixel shift of the offsets shifts the painted pixels exactly.
  void Draw(const View& view, RgbBitmap& canvas, double scale_x, double scale_y, double offset_x, double offset_y,
            FramePainting frame) override;

  // Paints the view with its top-left corner at abs_left * scale_x + offset.x(),
  // abs_top * scale_y + offset.y() of the painter's current coordinates.
  void PaintView(QPainter& painter, const View& view, double scale_x, double scale_y, QPointF offset);
  void PaintView(QPainter& painter, const View& view, double scale, QPointF offset = {}) {
    PaintView(painter, view, scale, scale, offset);
  }

  // A whole prepared page at `scale` device pixels per report pixel: white paper,
  // the page's colour, frame and background picture, then its objects in order.
  // Gives the objects their absolute positions for the page index. With
  // `printing`, views that are not printable are left out.
  void PaintPage(QPainter& painter, ReportPage& page, int index, double scale, bool printing = false);

  // The text of memo views; without one, memos show their background and frame.
  void set_memo_text_painter(MemoTextPainter painter) { memo_text_ = std::move(painter); }

  void set_picture_warning(PictureWarning warning) { picture_warning_ = std::move(warning); }

  PictureCache& picture_cache() { return pictures_; }

 private:
  void PaintMemo(QPainter& painter, const MemoView& memo, const QRectF& box, double scale_x, double scale_y);

  PictureCache pictures_;
  MemoTextPainter memo_text_;
  bool drawing_bands_ = false;
  PictureWarning picture_warning_;
  bool out_of_memory_ = false;  // a picture of the last PaintView found no memory
  std::string view_problem_;  // why the last PaintView left its bar code or memo text out
};

}  // namespace kx::report::render
