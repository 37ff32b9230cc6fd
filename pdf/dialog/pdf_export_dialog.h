#pragma once
// The PDF export options: a fixed-size form with four tabs (export, information, security,
// viewer) and OK and Cancel below them. The controls carry the names and the designed
// positions of the form; the settings are moved in and out by RunPdfExportDialog.

#include <QDialog>
#include <QString>

#include "pdf/pdf_export_settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kx::pdf::dialog {

class DesignLayout;

class PdfExportDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 294;
  static constexpr int kClientHeight = 351;

  explicit PdfExportDialog(QWidget* parent = nullptr);

  QTabWidget* page_control() const { return page_control_; }
  QPushButton* ok_button() const { return ok_b_; }
  QPushButton* cancel_button() const { return cancel_b_; }

  // Export tab.
  QRadioButton* all_rb() const { return all_rb_; }
  QRadioButton* cur_page_rb() const { return cur_page_rb_; }
  QRadioButton* page_numbers_rb() const { return page_numbers_rb_; }
  QLineEdit* page_numbers_e() const { return page_numbers_e_; }
  QCheckBox* compressed_cb() const { return compressed_cb_; }
  QCheckBox* embedded_cb() const { return embedded_cb_; }
  QCheckBox* backgr_cb() const { return backgr_cb_; }
  QCheckBox* print_opt_cb() const { return print_opt_cb_; }
  QCheckBox* outline_cb() const { return outline_cb_; }
  QLineEdit* quality() const { return quality_; }
  QCheckBox* open_cb() const { return open_cb_; }

  // Information tab.
  QLineEdit* title_e() const { return title_e_; }
  QLineEdit* author_e() const { return author_e_; }
  QLineEdit* subject_e() const { return subject_e_; }
  QLineEdit* keywords_e() const { return keywords_e_; }
  QLineEdit* creator_e() const { return creator_e_; }
  QLineEdit* producer_e() const { return producer_e_; }

  // Security tab.
  QLineEdit* own_pass_e() const { return own_pass_e_; }
  QLineEdit* user_pass_e() const { return user_pass_e_; }
  QCheckBox* print_cb() const { return print_cb_; }
  QCheckBox* mod_cb() const { return mod_cb_; }
  QCheckBox* copy_cb() const { return copy_cb_; }
  QCheckBox* annot_cb() const { return annot_cb_; }

  // Viewer tab.
  QCheckBox* hide_toolbar_cb() const { return hide_toolbar_cb_; }
  QCheckBox* hide_menubar_cb() const { return hide_menubar_cb_; }
  QCheckBox* hide_window_ui_cb() const { return hide_window_ui_cb_; }
  QCheckBox* fit_window_cb() const { return fit_window_cb_; }
  QCheckBox* center_window_cb() const { return center_window_cb_; }
  QCheckBox* print_scaling_cb() const { return print_scaling_cb_; }

  // Puts text into the page-numbers edit as it is; only what the user types or pastes is
  // filtered. Selects "Pages:" like any change of the edit.
  void SetPageNumbersText(const QString& text);

  // The help page of the dialog (F1); not modal, so the form stays usable beside it.
  QMessageBox* ShowHelp();

  // OK with a password that RC4 cannot take exactly (a character outside Windows-1252)
  // does not close the form: a message box named "PasswordRefused" says which password
  // and which character, and the security tab shows the password edit.
  void done(int result) override;

  // The cipher the passwords are for: OK refuses a password it cannot take.
  void set_encryption(PdfEncryption encryption) { encryption_ = encryption; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildExportPage();
  void BuildInfoPage();
  void BuildSecurityPage();
  void BuildViewerPage();
  void SetTabOrder();
  void PageNumbersChanged(const QString& text);

  QTabWidget* page_control_ = nullptr;
  QPushButton* ok_b_ = nullptr;
  QPushButton* cancel_b_ = nullptr;

  QRadioButton* all_rb_ = nullptr;
  QRadioButton* cur_page_rb_ = nullptr;
  QRadioButton* page_numbers_rb_ = nullptr;
  QLineEdit* page_numbers_e_ = nullptr;
  QCheckBox* compressed_cb_ = nullptr;
  QCheckBox* embedded_cb_ = nullptr;
  QCheckBox* backgr_cb_ = nullptr;
  QCheckBox* print_opt_cb_ = nullptr;
  QCheckBox* outline_cb_ = nullptr;
  QLineEdit* quality_ = nullptr;
  QCheckBox* open_cb_ = nullptr;

  QLineEdit* title_e_ = nullptr;
  QLineEdit* author_e_ = nullptr;
  QLineEdit* subject_e_ = nullptr;
  QLineEdit* keywords_e_ = nullptr;
  QLineEdit* creator_e_ = nullptr;
  QLineEdit* producer_e_ = nullptr;

  QLineEdit* own_pass_e_ = nullptr;
  QLineEdit* user_pass_e_ = nullptr;
  QCheckBox* print_cb_ = nullptr;
  QCheckBox* mod_cb_ = nullptr;
  QCheckBox* copy_cb_ = nullptr;
  QCheckBox* annot_cb_ = nullptr;

  QCheckBox* hide_toolbar_cb_ = nullptr;
  QCheckBox* hide_menubar_cb_ = nullptr;
  QCheckBox* hide_window_ui_cb_ = nullptr;
  QCheckBox* fit_window_cb_ = nullptr;
  QCheckBox* center_window_cb_ = nullptr;
  QCheckBox* print_scaling_cb_ = nullptr;

  QString last_page_numbers_;
  PdfEncryption encryption_ = PdfEncryption::kRc4_128;
};

}  // namespace kx::pdf::dialog
