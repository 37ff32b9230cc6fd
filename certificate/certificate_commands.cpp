/*
 * Carries out the main window's print and save-as-PDF commands over one certificate template held
 * for the object's life. The constructor takes the given template or loads the built-in one,
 * builds a filler over its report and a painter, and sets up the PDF export with stored settings,
 * the same painter, a warning box and its dialog. Both commands fill the name and today's date and
 * then prepare the report, stopping with an error box if preparing fails. Saving also loads the
 * signing identity, sets a time-stamped default file name and exports with a progress window.
 */
#include "certificate/certificate_commands.h"

#include <QMessageBox>
#include <QWidget>
#include <ctime>
#include <string>

#include "certificate/calendar_date.h"
#include "certificate/certificate_dates.h"
#include "certificate/certificate_fill.h"
#include "certificate/certificate_painter.h"
#include "certificate/message_box.h"
#include "certificate/stored_export_settings.h"
#include "pdf/dialog/run_pdf_export_dialog.h"
#include "pdf/signing/signing_error.h"
#include "pdf/signing/signing_identity.h"
#include "platform/bounded_input.h"
#include "platform/message_text.h"
#include "report/render/export_progress_window.h"
#include "report/render/preview_window.h"
#include "report/report_exporter.h"

namespace kx::certificate {

namespace {

// A password line longer than this is no password but the wrong file.
constexpr std::size_t kMaxPasswordLineBytes = 4096;

// Engine errors always come as a critical box with only an OK button; the UTF-8 texts are
// converted to QString here.
void ShowEngineError(QWidget* owner, const std::string& caption, const std::string& text) {
  ShowMessageBox(owner, QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text));
}

}  // namespace

// template_ must be initialized before filler_, which is built over *template_.report; the
// declaration order keeps this. Without own_template the built-in template is loaded, and its
// ReportFileError leaves the constructor.
CertificateCommands::CertificateCommands(QWidget* owner, std::optional<CertificateTemplate> own_template)
    : owner_(owner),
      template_(own_template ? std::move(*own_template) : LoadCertificateTemplate()),
      filler_(std::make_unique<TemplateFiller>(*template_.report)),
      painter_(MakeCertificatePainter()) {
  ApplyStoredSettings(pdf_export1_);
  // The export draws with the same painter the preview uses, so both render alike.
  pdf_export1_.painter = painter_.get();
  // The export's warnings go to a warning-icon box parented on the owner.
  pdf_export1_.warn = [owner](const std::string& caption, const std::string& text) {
    ShowMessageBox(owner, QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text));
  };
  pdf::dialog::InstallPdfExportDialog(pdf_export1_, owner);
  // The default preview draws through painter_ and parents its window on owner_; tests may replace
  // show_report after construction.
  show_report = [this](report::Report& report) { report::render::ShowReport(report, *painter_, owner_); };
}

CertificateCommands::~CertificateCommands() = default;

// PrepareReport leaves its messages in error_text; they are shown on a new line under the engine's
// error list header.
bool CertificateCommands::PrepareCertificate() {
  if (report1().PrepareReport()) return true;
  ShowEngineError(owner_, report::kErrorCaption, std::string(report::kErrorListHeader) + "\n" + report1().error_text);
  return false;
}

// Today's date is read at each call, so a window left open across midnight fills the new date.
void CertificateCommands::Fill(std::u16string_view recipient_name) {
  // The month names are the command line's, so that both programs print the same line.
  filler_->Fill(CertificateFieldsOf(recipient_name, Today(), SystemMonthNames()));
}

// Nothing is previewed when preparing fails; the error box has already been shown.
void CertificateCommands::PrintCertificate(std::u16string_view recipient_name) {
  Fill(recipient_name);
  if (!PrepareCertificate()) return;
  show_report(report1());
}

// The identity from an earlier save is dropped first, so with signing off or a failed load no
// stale identity signs. A reason replaces the stored one only when given.
bool CertificateCommands::PrepareSigning() {
  pdf::PdfExportSettings& settings = pdf_export1_.settings();
  settings.signing_identity.reset();
  if (!signing) return true;
  if (signing->reason) settings.signing_reason = *signing->reason;
  try {
    std::string password;
    // No password file means an empty password is handed to the loader.
    if (!signing->password_file.empty()) {
      bool got_line = false;
      // Read failures are rethrown as SigningError so the single catch below reports them; the
      // file name is shortened for the message.
      try {
        password = platform::ReadFirstLine(signing->password_file, kMaxPasswordLineBytes, &got_line);
      } catch (const platform::InputError& e) {
        throw pdf::signing::SigningError("The signing password file '" +
                                             platform::CutForMessage(signing->password_file) +
                                             "' cannot be read: " + e.reason(),
                                         signing->password_file);
      }
      // Editors on the desktop like to start UTF-8 files with a byte order mark.
      if (password.rfind("\xEF\xBB\xBF", 0) == 0) password.erase(0, 3);
    }
    // Load receives the current wall-clock time in seconds alongside the file and password.
    settings.signing_identity =
        pdf::signing::SigningIdentity::Load(signing->identity_file, password, std::time(nullptr));
  } catch (const pdf::signing::SigningError& e) {
    // The identity stays reset, and false stops the save before any dialog.
    ShowEngineError(owner_, report::kErrorCaption, e.what());
    return false;
  }
  return true;
}

// Order: fill, prepare, load the signer, set the default name, export. At 14:03:09 on 5 January
// 2017 the default name is "Kestrolux Certificate - 01.05.2017 14.03.09.pdf".
void CertificateCommands::SaveCertificateAsPdf(std::u16string_view recipient_name) {
  Fill(recipient_name);
  if (!PrepareCertificate()) return;
  if (!PrepareSigning()) return;
  pdf_export1_.filter().file_name = DefaultPdfFileName(LocalNow());

  report::ExportEnvironment environment;
  // Export errors reach the user in the same critical box as preparing errors.
  environment.show_error = [this](const std::string& caption, const std::string& text) {
    ShowEngineError(owner_, caption, text);
  };
  // Shown only when the export shows progress; it lets messages through between pages either way.
  report::render::ExportProgressWindow progress(report1(), owner_);
  // The window lives on this stack frame, so the pointer is only good until ExportReport returns.
  environment.progress = &progress;
  report::ExportReport(report1(), pdf_export1_, environment);
}

}  // namespace kx::certificate
