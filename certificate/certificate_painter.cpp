/*
 * Creates a new painter, owned by the caller, whose memo texts are drawn by
 * report::render::PaintMemoText.
 */
#include "certificate/certificate_painter.h"

#include "report/render/memo_text_painter.h"

namespace kx::certificate {

std::unique_ptr<report::render::QtViewPainter> MakeCertificatePainter() {
  auto painter = std::make_unique<report::render::QtViewPainter>();
  painter->set_memo_text_painter(&report::render::PaintMemoText);
  return painter;
}

}  // namespace kx::certificate
