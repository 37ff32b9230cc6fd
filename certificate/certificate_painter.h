#pragma once
// The painter the certificate is drawn with in the preview, on paper and in the PDF's
// picture road.

#include <memory>

#include "report/render/qt_view_painter.h"

namespace kx::certificate {

std::unique_ptr<report::render::QtViewPainter> MakeCertificatePainter();

}  // namespace kx::certificate
