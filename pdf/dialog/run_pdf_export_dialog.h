#pragma once
// The export component's options step: fills the options form from the exporter's settings,
// shows it, copies the choices back on OK and asks for the output file.

#include <QString>
#include <functional>
#include <optional>

#include "pdf/pdf_export.h"
#include "report/export_filter.h"

class QFileDialog;
class QWidget;

namespace kx::report {
class Report;
}

namespace kx::pdf::dialog {

class PdfExportDialog;

// How the two dialogs are shown; an empty hook shows the real dialog modally. Tests use
// them to drive the form and to answer the save dialog without a person.
struct PdfExportDialogHooks {
  // Shows the filled form; returns QDialog::Accepted or QDialog::Rejected.
  std::function<int(PdfExportDialog&)> run_options;
  // Shows the prepared save dialog; returns the chosen path, or nothing when cancelled.
  std::function<std::optional<QString>(QFileDialog&)> choose_file;
};

// Runs the options form and the save dialog for the exporter (the part of ShowModal after the
// title, stream and outline steps). Returns kOk only when both were confirmed; FileName is then
// the chosen path. Raises report::ConversionError, after the form has closed, when the quality
// text is not a whole number; the settings copied before the quality keep their new values.
// Raises PdfPasswordError, before anything is copied, when a hook closed the form with a
// password that RC4 cannot take exactly (the form itself refuses OK then).
report::ModalResult RunPdfExportDialog(PdfExport& exporter, QWidget* parent);
report::ModalResult RunPdfExportDialog(PdfExport& exporter, QWidget* parent, const PdfExportDialogHooks& hooks);

// Makes the exporter's ShowModal run the dialogs above, parented to `parent` while it lives.
void InstallPdfExportDialog(PdfExport& exporter, QWidget* parent, PdfExportDialogHooks hooks = {});

// The name the save dialog proposes: FileName when set or for a slave export, else the
// report file's name without its folder and with the extension ".pdf".
QString PresetFileName(const report::ExportFilterSettings& filter, const report::Report* report);

// The save dialog's file type filter and default suffix.
inline constexpr char kPdfNameFilter[] = "Adobe PDF file (*.pdf)";
inline constexpr char kPdfDefaultSuffix[] = "pdf";

}  // namespace kx::pdf::dialog
