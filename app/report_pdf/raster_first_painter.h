#pragma once
// report-pdf's painter: a view the raster painter takes is painted without Qt;
// any other view goes to the Qt painter module, loaded the first time one needs
// it. Both give the same pixels for the views both take.

#include <memory>
#include <string>

#include "app/report_pdf/qt_painter/qt_painter_module.h"
#include "report/raster/raster_view_painter.h"

namespace kx::app::report_pdf {

class RasterFirstPainter : public report::ViewPainter {
 public:
  explicit RasterFirstPainter(QtPainterHooks hooks);
  ~RasterFirstPainter() override;

  // Raises ViewPaintError, naming the view and the reason, when the view needs
  // Qt and the module cannot be loaded: the export then fails, not the view.
  void Draw(const report::View& view, report::RgbBitmap& canvas, double scale_x, double scale_y, double offset_x,
            double offset_y, report::FramePainting frame) override;

  bool qt_loaded() const { return qt_ != nullptr; }

 private:
  report::ViewPainter& QtPainter(const report::View& view);

  report::raster::RasterViewPainter raster_;
  QtPainterHooks hooks_;
  std::unique_ptr<report::ViewPainter> qt_;
};

// "Qt <version>" of the module, loading it; or why it cannot be loaded.
std::string QtVersionLine();

}  // namespace kx::app::report_pdf
