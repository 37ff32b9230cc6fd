#pragma once
// The two commands of the main window: "Print Certificate" fills the template, prepares
// it and opens the preview; "Save Certificate as PDF File" fills, prepares and exports it
// through PDFExport1 with a time-stamped default file name. Report1 and PDFExport1 live
// here, with their stored settings, for as long as the window that owns this object.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "certificate/certificate_template.h"
#include "certificate/template_fill.h"
#include "pdf/pdf_export.h"
#include "report/render/qt_view_painter.h"
#include "report/report.h"

class QWidget;

namespace kx::certificate {

// Where the identity that signs saved certificates comes from (the settings file's
// signing_identity, signing_password_file and signing_reason).
struct SigningSettings {
  std::string identity_file;
  std::string password_file;  // empty: the identity has no password
  std::optional<std::u16string> reason;
};

class CertificateCommands {
 public:
  // owner: the window that owns the dialogs and message boxes (may be null). Needs a
  // QApplication. `own_template` replaces the built-in certificate.
  explicit CertificateCommands(QWidget* owner, std::optional<CertificateTemplate> own_template = std::nullopt);
  ~CertificateCommands();
  CertificateCommands(const CertificateCommands&) = delete;
  CertificateCommands& operator=(const CertificateCommands&) = delete;

  report::Report& report1() { return *template_.report; }
  pdf::PdfExport& pdf_export1() { return pdf_export1_; }
  report::render::QtViewPainter& painter() { return *painter_; }
  const DesignerSettings& designer_settings() const { return template_.designer; }

  // Prepares the report; on failure shows the engine's error box and returns false.
  bool PrepareCertificate();

  // "Print Certificate": fills with today's date in the user's regional settings, prepares, previews.
  void PrintCertificate(std::u16string_view recipient_name);
  // "Save Certificate as PDF File": fills, prepares and exports through PDFExport1.
  void SaveCertificateAsPdf(std::u16string_view recipient_name);

  // The preview; tests replace it. Default: the engine's modal preview window.
  std::function<void(report::Report&)> show_report;

  // When set, every saved certificate is signed; an identity that cannot sign stops the
  // save with a message box before the dialogs, and nothing is written.
  std::optional<SigningSettings> signing;

 private:
  // Loads the identity into PDFExport1's settings; false (after a message box) when it cannot sign.
  bool PrepareSigning();

  // Fills Report1 with the name and today's date.
  void Fill(std::u16string_view recipient_name);

  QWidget* owner_;
  CertificateTemplate template_;
  std::unique_ptr<TemplateFiller> filler_;
  std::unique_ptr<report::render::QtViewPainter> painter_;
  pdf::PdfExport pdf_export1_;
};

}  // namespace kx::certificate
