#pragma once
// What a drawing road reads and writes of the page being built: its content stream,
// its geometry and the document's colour cache.

#include "pdf/content_stream.h"
#include "pdf/pdf_format.h"

namespace kx::pdf {

struct PageContext {
  ContentStream& content;
  const PageGeometry& geometry;
  ColorCache& colors;
};

}  // namespace kx::pdf
