// report-pdf's Qt, loaded on demand: the QPainter road of the certificate
// programs, with memo text painted offscreen.

#include "app/report_pdf/qt_painter/qt_painter_module.h"

#include <QtGlobal>

#include "app/headless_qt.h"
#include "app/qt_messages.h"
#include "report/render/memo_text_painter.h"
#include "report/render/qt_view_painter.h"

#define KX_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

KX_MODULE_EXPORT const char* kx_report_pdf_qt_painter_version() { return KX_PROJECT_VERSION; }

KX_MODULE_EXPORT const char* kx_report_pdf_qt_version() { return qVersion(); }

KX_MODULE_EXPORT kx::report::ViewPainter* kx_report_pdf_make_qt_painter(
    const kx::app::report_pdf::QtPainterHooks* hooks) {
  kx::app::SilenceQtMessages();
  auto painter = std::make_unique<kx::report::render::QtViewPainter>();
  const std::string program = hooks->program_name;
  painter->set_memo_text_painter([program](QPainter& qt_painter, const kx::report::MemoView& memo, const QRectF& box,
                                           double scale_x, double scale_y) {
    // Text painted into a bitmap needs Qt's fonts, which need a QGuiApplication.
    kx::app::EnsureHeadlessQt(program.c_str());
    kx::report::render::PaintMemoText(qt_painter, memo, box, scale_x, scale_y);
  });
  painter->set_picture_warning(hooks->picture_warning);
  return painter.release();
}
