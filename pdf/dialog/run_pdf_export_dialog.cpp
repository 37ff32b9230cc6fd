/*
 * Links the exporter to the options form and to the save dialog. RunPdfExportDialog builds the
 * form, loads it with FillControls, shows it through a hook or with exec, and on OK copies the
 * choices back with CopyBack before destroying the form. Unless the export is a slave export, it
 * then sets up a Qt file dialog, and the chosen path becomes filter.file_name.
 * InstallPdfExportDialog stores a closure in exporter.show_dialog that makes this call with the
 * parent while the parent still exists.
 */
#include "pdf/dialog/run_pdf_export_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/dialog/pdf_export_dialog.h"
#include "pdf/password_bytes.h"
#include "platform/text_conversion.h"
#include "report/report.h"
#include "report/str_to_int.h"

namespace kx::pdf::dialog {

namespace {

// Converts between the form's QString text and the UTF-16 strings kept in the settings.
QString FromUtf16(const std::u16string& text) { return QString::fromStdU16String(text); }
std::u16string ToUtf16(const QLineEdit* edit) { return edit->text().toStdU16String(); }

// The form refuses OK with such a password; a form closed some other way still never
// weakens one to "?".
std::string PasswordOf(const QLineEdit* edit, std::string_view which, PdfEncryption encryption) {
  return PasswordBytes(edit->text().toStdU16String(), which, encryption);
}

void FillControls(PdfExportDialog& form, const PdfExportSettings& s, const report::ExportFilterSettings& f) {
  form.open_cb()->setChecked(s.open_after_export);
  form.compressed_cb()->setChecked(s.compressed);
  form.embedded_cb()->setChecked(s.embedded_fonts);
  form.print_opt_cb()->setChecked(s.print_optimized);
  form.backgr_cb()->setChecked(s.background);
  // Greyed as well as cleared when the report's preview hides its outline.
  form.outline_cb()->setChecked(s.outline);
  form.outline_cb()->setEnabled(s.outline);
  // Page numbers are loaded only when some are stored; otherwise the form keeps "All" selected.
  // SetPageNumbersText shows the stored text without filtering.
  if (!f.page_numbers.empty()) {
    form.SetPageNumbersText(QString::fromStdString(f.page_numbers));
    form.page_numbers_rb()->setChecked(true);
  }

  // Set before the passwords are shown, so that done() judges them against the same cipher that
  // PasswordText used to decode them.
  form.set_encryption(s.encryption);
  // PasswordText turns the stored password bytes back into UTF-16, using the rules of the chosen
  // encryption.
  form.own_pass_e()->setText(QString::fromStdU16String(PasswordText(s.owner_password, s.encryption)));
  form.user_pass_e()->setText(QString::fromStdU16String(PasswordText(s.user_password, s.encryption)));
  form.print_cb()->setChecked(s.protection_flags.Has(PdfEncBit::kPrint));
  form.mod_cb()->setChecked(s.protection_flags.Has(PdfEncBit::kModify));
  form.copy_cb()->setChecked(s.protection_flags.Has(PdfEncBit::kCopy));
  form.annot_cb()->setChecked(s.protection_flags.Has(PdfEncBit::kAnnot));

  form.title_e()->setText(FromUtf16(s.title));
  form.author_e()->setText(FromUtf16(s.author));
  form.subject_e()->setText(FromUtf16(s.subject));
  form.keywords_e()->setText(FromUtf16(s.keywords));
  form.creator_e()->setText(FromUtf16(s.creator));
  form.producer_e()->setText(FromUtf16(s.producer));

  form.hide_toolbar_cb()->setChecked(s.hide_toolbar);
  form.hide_menubar_cb()->setChecked(s.hide_menubar);
  form.hide_window_ui_cb()->setChecked(s.hide_window_ui);
  form.fit_window_cb()->setChecked(s.fit_window);
  form.center_window_cb()->setChecked(s.center_window);
  form.print_scaling_cb()->setChecked(s.print_scaling);
  // The quality edit keeps its designed "100" whatever the setting holds.
}

// The order matters: a quality text that is not a number stops the copy half-way, and
// what came before it stays copied.
void CopyBack(const PdfExportDialog& form, PdfExportSettings& s, report::ExportFilterSettings& f) {
  // The passwords go first, so a refusal raised here leaves every other setting untouched.
  s.owner_password = PasswordOf(form.own_pass_e(), "owner", s.encryption);
  s.user_password = PasswordOf(form.user_pass_e(), "user", s.encryption);

  // The flags start from None and only these four bits are set from the boxes, so any other bit
  // the settings held is cleared.
  PdfEncBits flags = PdfEncBits::None();
  flags.Set(PdfEncBit::kPrint, form.print_cb()->isChecked());
  flags.Set(PdfEncBit::kModify, form.mod_cb()->isChecked());
  flags.Set(PdfEncBit::kCopy, form.copy_cb()->isChecked());
  flags.Set(PdfEncBit::kAnnot, form.annot_cb()->isChecked());
  s.protection_flags = flags;

  // Both are reset first, so "All" leaves no page numbers and cur_page false; exactly one of the
  // three choices is stored.
  f.page_numbers.clear();
  f.cur_page = false;
  if (form.cur_page_rb()->isChecked()) {
    f.cur_page = true;
  } else if (form.page_numbers_rb()->isChecked()) {
    f.page_numbers = form.page_numbers_e()->text().toStdString();
  }

  s.open_after_export = form.open_cb()->isChecked();
  s.compressed = form.compressed_cb()->isChecked();
  s.embedded_fonts = form.embedded_cb()->isChecked();
  s.print_optimized = form.print_opt_cb()->isChecked();
  s.outline = form.outline_cb()->isChecked();
  s.background = form.backgr_cb()->isChecked();

  // With the text "abc", the exception leaves the passwords, permissions, pages and export boxes
  // already updated, while the information fields and viewer flags keep their old values.
  s.quality = report::StrToInt(form.quality()->text().toStdString());

  s.title = ToUtf16(form.title_e());
  s.author = ToUtf16(form.author_e());
  s.subject = ToUtf16(form.subject_e());
  s.keywords = ToUtf16(form.keywords_e());
  s.creator = ToUtf16(form.creator_e());
  s.producer = ToUtf16(form.producer_e());

  s.print_scaling = form.print_scaling_cb()->isChecked();
  s.fit_window = form.fit_window_cb()->isChecked();
  s.hide_menubar = form.hide_menubar_cb()->isChecked();
  s.center_window = form.center_window_cb()->isChecked();
  s.hide_window_ui = form.hide_window_ui_cb()->isChecked();
  s.hide_toolbar = form.hide_toolbar_cb()->isChecked();
}

// Returns nothing when the dialog is cancelled or when no file is selected; otherwise returns the
// first selected path.
std::optional<QString> ExecSaveDialog(QFileDialog& save) {
  if (save.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = save.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

}  // namespace

QString PresetFileName(const report::ExportFilterSettings& filter, const report::Report* report) {
  // A set file name, or an empty one for a slave export, is returned as it is.
  if (!filter.file_name.empty() || filter.slave_export) return QString::fromStdString(filter.file_name);
  // A null report gives an empty name and so the preset ".pdf". For "reports/sales.rep" the folder
  // is cut off, then the text from the last dot, which gives "sales.pdf".
  std::string name = report ? report->file_name : std::string();
  // Either slash separates folders, whichever system wrote the name.
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const auto dot = name.rfind('.');
  // Only the last extension is removed: "a.b.rep" becomes "a.b"; a name without a dot keeps its
  // whole text.
  if (dot != std::string::npos) name.erase(dot);
  return QString::fromStdString(name + "." + kPdfDefaultSuffix);
}

report::ModalResult RunPdfExportDialog(PdfExport& exporter, QWidget* parent) {
  return RunPdfExportDialog(exporter, parent, PdfExportDialogHooks{});
}

report::ModalResult RunPdfExportDialog(PdfExport& exporter, QWidget* parent, const PdfExportDialogHooks& hooks) {
  PdfExportSettings& settings = exporter.settings();
  report::ExportFilterSettings& filter = exporter.filter();

  // The unique_ptr deletes the form on every return and on every exception.
  auto form = std::make_unique<PdfExportDialog>(parent);
  if (filter.slave_export) {
    // The master export decides what happens to the file.
    form->open_cb()->hide();
    // Cleared before FillControls, so the hidden box is also shown unchecked and CopyBack copies
    // false.
    settings.open_after_export = false;
  }
  // Read before the form runs, so the preset is based on the file name that was stored before this
  // call.
  const bool confirm_overwrite = filter.overwrite_prompt;
  const QString preset = PresetFileName(filter, exporter.report);
  FillControls(*form, settings, filter);

  const int shown = hooks.run_options ? hooks.run_options(*form) : form->exec();
  if (shown != QDialog::Accepted) return report::ModalResult::kCancel;
  CopyBack(*form, settings, filter);
  // The form is destroyed before the save dialog appears, so the two are never open at the same
  // time.
  form.reset();

  // A slave export returns kOk without asking for a file, and filter.file_name stays as it was.
  if (filter.slave_export) return report::ModalResult::kOk;
  QFileDialog save(parent);
  save.setObjectName(QStringLiteral("SaveDialog1"));
  // Uses Qt's own widget dialog, so the object name and the hook can work on the QFileDialog
  // itself.
  save.setOption(QFileDialog::DontUseNativeDialog);
  save.setAcceptMode(QFileDialog::AcceptSave);
  save.setFileMode(QFileDialog::AnyFile);
  // The overwrite question is asked only when overwrite_prompt is set.
  save.setOption(QFileDialog::DontConfirmOverwrite, !confirm_overwrite);
  save.setNameFilter(QString::fromLatin1(kPdfNameFilter));
  save.setDefaultSuffix(QString::fromLatin1(kPdfDefaultSuffix));
  // With an empty default_path the dialog opens in its own starting directory.
  if (!filter.default_path.empty()) save.setDirectory(QString::fromStdString(filter.default_path));
  save.selectFile(preset);

  const std::optional<QString> chosen = hooks.choose_file ? hooks.choose_file(save) : ExecSaveDialog(save);
  if (!chosen) return report::ModalResult::kCancel;
  // toStdString stores the chosen path as UTF-8.
  filter.file_name = chosen->toStdString();
  return report::ModalResult::kOk;
}

void InstallPdfExportDialog(PdfExport& exporter, QWidget* parent, PdfExportDialogHooks hooks) {
  // The QPointer turns null if the parent is destroyed, so later runs open the dialogs as
  // top-level windows instead of using a dangling parent.
  QPointer<QWidget> guarded(parent);
  // The hooks are moved into the closure, which keeps its own copy for every later call.
  exporter.show_dialog = [guarded, hooks = std::move(hooks)](PdfExport& e) {
    return RunPdfExportDialog(e, guarded.data(), hooks);
  };
}

}  // namespace kx::pdf::dialog
