/*
 * Paints report views with QPainter, both onto the exporter's RGB bitmaps (Draw) and onto the
 * preview and the printer (PaintPage). Both paths go through PaintView, which picks the drawing
 * for each kind of view and records its failures in out_of_memory_ and view_problem_. Only Draw
 * turns those records into exceptions; the preview and printing ignore them, apart from the
 * picture warning hook.
 */
#include "report/render/qt_view_painter.h"

#include <QImage>
#include <cmath>
#include <new>

#include "platform/message_text.h"
#include "report/render/view_paint.h"
#include "report/report_error.h"
#include "report/report_exporter.h"

namespace kx::report::render {

RealBounds QtViewPainter::GetRealBounds(const View& view) const {
  // Right and bottom are the left and top edges plus the width and height.
  return {view.abs_left, view.abs_top, view.abs_left + view.width, view.abs_top + view.height};
}

void QtViewPainter::Draw(const View& view, RgbBitmap& canvas, double scale_x, double scale_y, double offset_x,
                         double offset_y, FramePainting frame) {
  if (!canvas.pixels || canvas.width <= 0 || canvas.height <= 0) return;
  // Left out, the frame counts as one of no width wherever the painting reads it
  // (a memo's text box too): a copy of the view says so, the report's view stays as it is.
  std::unique_ptr<ReportObject> unframed;
  const View* painted = &view;
  // The clone is made only when a frame would actually be painted, so most views are painted
  // directly.
  if (frame == FramePainting::kLeftOut && view.frame.width > 0) {
    unframed = view.CloneObject();
    auto& copy = static_cast<View&>(*unframed);
    copy.frame.width = 0;
    painted = &copy;
  }
  // The canvas pixels are painted in place, not copied.
  QImage image(canvas.pixels, canvas.width, canvas.height, canvas.stride, QImage::Format_RGB888);
  QPainter painter(&image);
  // A painter that cannot start on the canvas is reported as a lack of memory.
  if (!painter.isActive()) throw std::bad_alloc();
  // Only the whole-pixel part of the offset goes into the translation; the fraction, e.g. 0.7 of
  // an offset of 10.7, goes to PaintView's box. This keeps the painter's transform integral, as
  // the box snapping relies on.
  const double whole_x = std::floor(offset_x);
  const double whole_y = std::floor(offset_y);
  painter.translate(whole_x, whole_y);
  // Called band after band down a bitmap: pictures stream their rows.
  struct Bands {
    // Held in an RAII guard so drawing_bands_ turns false again even when PaintView throws.
    explicit Bands(bool& on) : on_(on) { on_ = true; }
    ~Bands() { on_ = false; }
    bool& on_;
  } bands(drawing_bands_);
  // Both records are reset on each Draw, so a failure from an earlier view or from a preview paint
  // never fails this one.
  out_of_memory_ = false;
  view_problem_.clear();
  PaintView(painter, *painted, scale_x, scale_y, QPointF(offset_x - whole_x, offset_y - whole_y));
  // Only here, on the export's road: a blank picture must not pass for a painted one.
  if (out_of_memory_) throw std::bad_alloc();
  if (!view_problem_.empty()) throw ViewPaintError(view_problem_);
}

void QtViewPainter::PaintView(QPainter& painter, const View& view, double scale_x, double scale_y, QPointF offset) {
  const QRectF box(view.abs_left * scale_x + offset.x(), view.abs_top * scale_y + offset.y(), view.width * scale_x,
                   view.height * scale_y);
  if (const auto* picture = dynamic_cast<const PictureView*>(&view)) {
    switch (PaintPicture(painter, *picture, box, scale_x, scale_y, pictures_, drawing_bands_)) {
      case PictureFailure::kNone:
        break;
      case PictureFailure::kUndecodable:
        if (picture_warning_) picture_warning_(*picture);
        break;
      case PictureFailure::kOutOfMemory:
        out_of_memory_ = true;
        break;
    }
  } else if (const auto* bar_code = dynamic_cast<const BarCodeView*>(&view)) {
    const std::string problem = PaintBarCode(painter, *bar_code, box);
    if (!problem.empty()) {
      view_problem_ = "The bar code of view \"" + platform::EscapeControls(platform::CutForMessage(view.name)) +
                      "\" cannot be drawn: " + problem;
    }
  } else if (const auto* memo = dynamic_cast<const MemoView*>(&view)) {
    PaintMemo(painter, *memo, box, scale_x, scale_y);
    // Returns here because PaintMemo paints the frame itself, after the text.
    return;
  } else {
    PaintFill(painter, view, box);
  }
  PaintFrame(painter, view, box, scale_x, scale_y);
}

void QtViewPainter::PaintMemo(QPainter& painter, const MemoView& memo, const QRectF& box, double scale_x,
                              double scale_y) {
  // The fill goes under the text and the frame over it.
  PaintFill(painter, memo, box);
  if (memo_text_) {
    // The save and restore keep the hook's pen, font and clip from reaching the frame and the
    // views painted after it.
    painter.save();
    try {
      memo_text_(painter, memo, box, scale_x, scale_y);
    } catch (const ReportError& e) {
      // A text too large to lay out: the preview shows the box without it, the export fails.
      view_problem_ = e.what();
    }
    painter.restore();
  }
  PaintFrame(painter, memo, box, scale_x, scale_y);
}

void QtViewPainter::PaintPage(QPainter& painter, ReportPage& page, int index, double scale, bool printing) {
  painter.fillRect(SnapRect(QRectF(0, 0, page.Width() * scale, page.Height() * scale)), Qt::white);
  // Objects are placed for this page index before any view is painted, so their positions are
  // current.
  page.PlaceObjects(index);
  const auto background = MakePageBackground(page, index);
  PaintView(painter, *background, scale);
  auto paint = [&](const ReportObject& object) {
    if (!object.IsView()) return;
    const auto& view = static_cast<const View&>(object);
    // In printing, views not marked printable are skipped; the preview shows them.
    if (!printing || view.printable) PaintView(painter, view, scale);
  };
  for (const auto& object : page.objects) {
    paint(*object);
    if (const auto* band = dynamic_cast<const Band*>(object.get())) {
      // A band's own views are painted right after the band, above its fill.
      for (const auto& view : band->views) paint(*view);
    }
  }
}

}  // namespace kx::report::render
