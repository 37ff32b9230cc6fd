#pragma once
// The settings PDFExport1 is stored with in the main window's layout. Embedded fonts
// are stored on, unlike the component's default: a certificate must print with the
// fonts it was made with on machines that lack them.

#include "pdf/pdf_export.h"
#include "pdf/pdf_export_settings.h"
#include "report/export_filter.h"

namespace kx::certificate {

pdf::PdfExportSettings StoredPdfExportSettings();
report::ExportFilterSettings StoredFilterSettings();

// Applies both to the component (its file name is left alone).
void ApplyStoredSettings(pdf::PdfExport& pdf_export);

}  // namespace kx::certificate
