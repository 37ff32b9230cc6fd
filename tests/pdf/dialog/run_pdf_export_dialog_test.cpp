// The options step of the export: filling the form from the settings, copying back on OK,
// the save dialog, and what Cancel and a bad quality text leave behind.

#include "pdf/dialog/run_pdf_export_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <sstream>
#include <string>

#include "pdf/dialog/pdf_export_dialog.h"
#include "pdf/password_bytes.h"
#include "report/report_error.h"
#include "report/report_exporter.h"
#include "tests/pdf/dialog/dialog_test_util.h"
#include "tests/support/case_name.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::pdf::dialog {
namespace {

using ::testing::HasSubstr;

using report::ModalResult;

// An exporter with the certificate's settings, attached to the certificate's report, whose
// ShowModal runs the dialogs through the given hooks.
struct CertificateExport {
  // Declared before the exporter, so the report is destroyed after it and the exporter's report
  // pointer never outlives what it points to.
  std::unique_ptr<report::Report> report = test::MakeCertificateReport();
  PdfExport exporter;

  // Settings are applied and the report attached before the dialog is installed; the hooks are
  // moved in, so every ShowModal of this exporter runs its form and save steps through them.
  explicit CertificateExport(PdfExportDialogHooks hooks) {
    test::ApplyCertificateSettings(exporter);
    exporter.report = report.get();
    InstallPdfExportDialog(exporter, nullptr, std::move(hooks));
  }
};

// Returns the dialog's result as the click left it, so a run_options hook can return it as what
// the form ended with.
int PressOk(PdfExportDialog& form) {
  form.ok_button()->click();
  return form.result();
}

// Same as PressOk for the Cancel button; the result it returns makes ShowModal report kCancel.
int PressCancel(PdfExportDialog& form) {
  form.cancel_button()->click();
  return form.result();
}

// Checks each control the certificate's settings fill, then cancels; choose_file only records
// whether the save dialog was reached.
TEST(RunPdfExportDialogTest, CertificateSettingsFillTheForm) {
  bool shown = false;
  bool save_asked = false;
  PdfExportDialogHooks hooks;
  hooks.run_options = [&](PdfExportDialog& f) {
    shown = true;
    EXPECT_TRUE(f.all_rb()->isChecked());
    EXPECT_FALSE(f.cur_page_rb()->isChecked());
    EXPECT_FALSE(f.page_numbers_rb()->isChecked());
    EXPECT_EQ(f.page_numbers_e()->text(), "");
    EXPECT_TRUE(f.compressed_cb()->isChecked());
    EXPECT_TRUE(f.print_opt_cb()->isChecked());
    EXPECT_TRUE(f.open_cb()->isChecked());
    EXPECT_FALSE(f.open_cb()->isHidden());
    EXPECT_TRUE(f.embedded_cb()->isChecked());
    EXPECT_FALSE(f.backgr_cb()->isChecked());
    EXPECT_FALSE(f.outline_cb()->isChecked());
    // The outline box stays unchecked and disabled because the certificate's report preview hides
    // its outline; the next test shows that turning outline_visible on enables and checks it.
    EXPECT_FALSE(f.outline_cb()->isEnabled());
    EXPECT_EQ(f.quality()->text(), "100");
    EXPECT_EQ(f.title_e()->text(), "Kestrolux Certificate");
    EXPECT_EQ(f.author_e()->text(), "Kestrolux");
    EXPECT_EQ(f.subject_e()->text(), "Kestrolux Certificate");
    EXPECT_EQ(f.keywords_e()->text(), "");
    EXPECT_EQ(f.creator_e()->text(), "Kestrolux");
    EXPECT_EQ(f.producer_e()->text(), "Kestrolux");
    EXPECT_EQ(f.own_pass_e()->text(), "");
    EXPECT_EQ(f.user_pass_e()->text(), "");
    EXPECT_TRUE(f.print_cb()->isChecked());
    EXPECT_FALSE(f.mod_cb()->isChecked());
    EXPECT_TRUE(f.copy_cb()->isChecked());
    EXPECT_TRUE(f.annot_cb()->isChecked());
    EXPECT_FALSE(f.hide_toolbar_cb()->isChecked());
    EXPECT_FALSE(f.hide_menubar_cb()->isChecked());
    EXPECT_FALSE(f.hide_window_ui_cb()->isChecked());
    EXPECT_FALSE(f.fit_window_cb()->isChecked());
    EXPECT_TRUE(f.center_window_cb()->isChecked());
    EXPECT_TRUE(f.print_scaling_cb()->isChecked());
    // Index 0 is the first tab, named "export" in the screenshot test below.
    EXPECT_EQ(f.page_control()->currentIndex(), 0);
    return PressCancel(f);
  };
  hooks.choose_file = [&](QFileDialog&) {
    save_asked = true;
    return std::optional<QString>();
  };
  CertificateExport c(hooks);
  // ShowModal passes on the Cancel the hook returned.
  EXPECT_EQ(c.exporter.ShowModal(), ModalResult::kCancel);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(save_asked) << "Cancel in the form skips the save dialog";
}

// Everything is changed after construction but before ShowModal, so the form is filled when it is
// shown, not when it is installed.
TEST(RunPdfExportDialogTest, SettingsOfThePreviousExportFillTheForm) {
  PdfExportDialogHooks hooks;
  hooks.run_options = [&](PdfExportDialog& f) {
    EXPECT_TRUE(f.page_numbers_rb()->isChecked());
    // The form shows the text as stored, with no check that "2-x" is a valid range.
    EXPECT_EQ(f.page_numbers_e()->text(), "2-x");  // not checked here: the page parser reads it
    // Passwords are 8-bit text in the desktop code page.
    EXPECT_EQ(f.own_pass_e()->text(), QString::fromUtf8("\u00e9t\u00e9"));
    EXPECT_EQ(f.user_pass_e()->text(), QString::fromUtf8("\u20acuro"));
    EXPECT_TRUE(f.mod_cb()->isChecked());
    EXPECT_FALSE(f.print_cb()->isChecked());
    EXPECT_EQ(f.quality()->text(), "100") << "the quality edit is never filled";
    EXPECT_TRUE(f.outline_cb()->isChecked());
    EXPECT_TRUE(f.outline_cb()->isEnabled());
    EXPECT_TRUE(f.hide_toolbar_cb()->isChecked());
    return PressCancel(f);
  };
  CertificateExport c(hooks);
  // With the outline visible in the preview, the outline box becomes checked and enabled.
  c.report->preview_options.outline_visible = true;
  auto& s = c.exporter.settings();
  // Single bytes in Windows-1252: 0xE9 is "é" and 0x80 is "€", which is how the form gets "été"
  // and "€uro".
  s.owner_password = "\xE9t\xE9";
  s.user_password = "\x80uro";
  // Only kModify set: the modify box comes up checked and the print box unchecked.
  s.protection_flags = PdfEncBits::None().With(PdfEncBit::kModify);
  // Quality 42 is stored, yet the form still shows "100".
  s.quality = 42;
  s.hide_toolbar = true;
  c.exporter.filter().page_numbers = "2-x";
  EXPECT_EQ(c.exporter.ShowModal(), ModalResult::kCancel);
}

// Everything the user can change in the form, changed.
void ChangeEverything(PdfExportDialog& f) {
  // The page range radio is not touched; ExpectEverythingCopied still expects "2-3" with cur_page
  // false, so the default All choice must not survive this change.
  f.page_numbers_e()->setText("2-3");
  // The "é" must come back as byte 0xE9 in the stored owner password.
  f.own_pass_e()->setText(QString::fromUtf8("own\u00e9r"));
  f.user_pass_e()->setText("user");
  f.mod_cb()->setChecked(true);
  f.print_cb()->setChecked(false);
  f.compressed_cb()->setChecked(false);
  f.embedded_cb()->setChecked(false);
  f.backgr_cb()->setChecked(true);
  f.print_opt_cb()->setChecked(false);
  f.open_cb()->setChecked(false);
  // A valid integer; BadQualityTest overwrites it with invalid text after calling this.
  f.quality()->setText("55");
  f.title_e()->setText("New title");
  f.author_e()->setText(QString::fromUtf8("Ren\u00e9e"));
  f.subject_e()->setText("New subject");
  f.keywords_e()->setText("k1, k2");
  f.creator_e()->setText("New creator");
  f.producer_e()->setText("New producer");
  // Every viewer option that starts unchecked is turned on, and the two that start checked are
  // turned off below.
  for (QCheckBox* box : {f.hide_toolbar_cb(), f.hide_menubar_cb(), f.hide_window_ui_cb(), f.fit_window_cb()}) {
    box->setChecked(true);
  }
  f.center_window_cb()->setChecked(false);
  f.print_scaling_cb()->setChecked(false);
}

// The values ChangeEverything typed, as the settings must hold them after OK.
void ExpectEverythingCopied(const PdfExport& e) {
  const auto& s = e.settings();
  EXPECT_EQ(e.filter().page_numbers, "2-3");
  EXPECT_FALSE(e.filter().cur_page);
  EXPECT_EQ(s.owner_password, "own\xE9r");
  EXPECT_EQ(s.user_password, "user");
  // kModify was added and kPrint dropped, while kCopy and kAnnot remain from the boxes the
  // certificate left checked.
  EXPECT_TRUE(s.protection_flags ==
              PdfEncBits::None().With(PdfEncBit::kModify).With(PdfEncBit::kCopy).With(PdfEncBit::kAnnot));
  EXPECT_FALSE(s.compressed);
  EXPECT_FALSE(s.embedded_fonts);
  EXPECT_TRUE(s.background);
  EXPECT_FALSE(s.print_optimized);
  // Still false: the outline box is disabled for this report, so its value cannot change.
  EXPECT_FALSE(s.outline);
  EXPECT_FALSE(s.open_after_export);
  EXPECT_EQ(s.quality, 55);
  // Document information is kept as UTF-16 text, unlike the passwords, which are stored as 8-bit
  // bytes.
  EXPECT_EQ(s.title, u"New title");
  EXPECT_EQ(s.author, u"Ren\u00e9e");
  EXPECT_EQ(s.subject, u"New subject");
  EXPECT_EQ(s.keywords, u"k1, k2");
  EXPECT_EQ(s.creator, u"New creator");
  EXPECT_EQ(s.producer, u"New producer");
  EXPECT_TRUE(s.hide_toolbar && s.hide_menubar && s.hide_window_ui && s.fit_window);
  EXPECT_FALSE(s.center_window || s.print_scaling);
}

// The path the save hook returns becomes the filter's file_name exactly, as an absolute path
// inside the temporary folder.
TEST(RunPdfExportDialogTest, OkCopiesEveryControlBackAndTheChosenFileBecomesFileName) {
  test::TempDir dir;
  const QString chosen = QString::fromStdString((dir / "chosen.pdf").string());
  PdfExportDialogHooks hooks;
  hooks.run_options = [](PdfExportDialog& f) {
    ChangeEverything(f);
    return PressOk(f);
  };
  hooks.choose_file = [&](QFileDialog&) { return std::optional<QString>(chosen); };
  CertificateExport c(hooks);
  EXPECT_EQ(c.exporter.ShowModal(), ModalResult::kOk);
  ExpectEverythingCopied(c.exporter);
  EXPECT_EQ(c.exporter.filter().file_name, chosen.toStdString());
}

// One page range choice, the filter state before the form, and what the filter must hold after OK.
struct RangeCase {
  const char* label;
  const char* button;  // AllRB, CurPageRB or PageNumbersRB
  const char* before;  // PageNumbers before the dialog
  bool cur_page_before;
  // Expected page_numbers after OK.
  const char* page_numbers;
  // Expected cur_page after OK.
  bool cur_page;
};

class PageRangeCopyTest : public ::testing::TestWithParam<RangeCase> {};

// "4-5" is typed in every case; only the button found by object name decides what stays, e.g.
// CurPageRB turns "1,3" with cur_page false into "" with cur_page true.
TEST_P(PageRangeCopyTest, OnlyTheChosenRangeSurvives) {
  const RangeCase& r = GetParam();
  PdfExportDialogHooks hooks;
  hooks.run_options = [&](PdfExportDialog& f) {
    f.page_numbers_e()->setText("4-5");
    f.findChild<QRadioButton*>(r.button)->setChecked(true);
    return PressOk(f);
  };
  // Any name will do here; only the copied range is checked.
  hooks.choose_file = [](QFileDialog&) { return std::optional<QString>("out.pdf"); };
  CertificateExport c(hooks);
  c.exporter.filter().page_numbers = r.before;
  c.exporter.filter().cur_page = r.cur_page_before;
  ASSERT_EQ(c.exporter.ShowModal(), ModalResult::kOk);
  EXPECT_EQ(c.exporter.filter().page_numbers, r.page_numbers);
  EXPECT_EQ(c.exporter.filter().cur_page, r.cur_page);
}

// Each case names a different radio button and starts from a filter state opposite to the one
// expected.
INSTANTIATE_TEST_SUITE_P(Ranges, PageRangeCopyTest,
                         ::testing::Values(RangeCase{"All", "AllRB", "1,3", true, "", false},
                                           RangeCase{"Current", "CurPageRB", "1,3", false, "", true},
                                           RangeCase{"Pages", "PageNumbersRB", "", true, "4-5", false}),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

TEST(RunPdfExportDialogTest, OkWithAPasswordProtectsTheNextExport) {
  PdfExportDialogHooks hooks;
  hooks.run_options = [](PdfExportDialog& f) {
    // Shown so the keys go to a live widget on the security tab as a user would type them.
    f.show();
    f.page_control()->setCurrentWidget(f.findChild<QWidget*>("SecurityPage"));
    QTest::keyClicks(f.user_pass_e(), "secret");
    // Six characters are displayed, one per key, but masked.
    EXPECT_EQ(f.user_pass_e()->displayText().size(), 6);
    EXPECT_FALSE(f.user_pass_e()->displayText().contains("secret")) << "the password is not shown";
    return PressOk(f);
  };
  hooks.choose_file = [](QFileDialog&) { return std::optional<QString>("certificate.pdf"); };
  CertificateExport c(hooks);
  ASSERT_EQ(c.exporter.ShowModal(), ModalResult::kOk);
  EXPECT_EQ(c.exporter.settings().user_password, "secret");

  // The export itself, into memory: a stream shows no dialog.
  std::ostringstream out;
  // A stream target and show_dialog off make ExportReport write into memory with no form.
  c.exporter.filter().show_dialog = false;
  c.exporter.filter().stream = &out;
  ASSERT_TRUE(report::ExportReport(*c.report, c.exporter));
  // Cleared because out is destroyed before the exporter, which must not keep a dangling stream
  // pointer.
  c.exporter.filter().stream = nullptr;
  const std::string pdf = out.str();
  EXPECT_THAT(pdf, HasSubstr("/Encrypt "));
  // The permission entry the PDF writes; qpdf reports the same value below.
  EXPECT_THAT(pdf, HasSubstr("/P -12"));

  // The remaining checks need the qpdf program on the machine.
  KX_REQUIRE_PROGRAM("qpdf");
  test::TempDir dir;
  test::WriteFile(dir / "protected.pdf", pdf);
  // qpdf must be able to open and check the file with the user password typed in the form.
  const auto check = test::RunCommand({"qpdf", "--check", "--password=secret", (dir / "protected.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  const auto shown =
      test::RunCommand({"qpdf", "--show-encryption", "--password=secret", (dir / "protected.pdf").string()});
  EXPECT_THAT(shown.out, HasSubstr("P = -12"));
  // Print allowed and modify refused, matching the print and modify boxes the certificate leaves
  // as they are.
  EXPECT_THAT(shown.out, HasSubstr("print high resolution: allowed"));
  EXPECT_THAT(shown.out, HasSubstr("modify other: not allowed"));
}

// A password RC4 cannot take exactly keeps the form open with a message naming the
// password and the character; nothing is exported with "?" in its place.
struct RefusedPasswordCase {
  // Test suffix given to CaseName.
  const char* name;
  bool owner;             // typed into the owner password, else the user password
  const char* password;   // UTF-8
  const char* character;  // what the message names
};

class RefusedPasswordTest : public ::testing::TestWithParam<RefusedPasswordCase> {};

// OK with a refused password must neither accept nor close; once the password changes to one with
// an "é", a second OK succeeds and the byte 0xE9 is stored.
TEST_P(RefusedPasswordTest, FormStaysOpenWithAMessageUntilThePasswordIsChanged) {
  const RefusedPasswordCase& p = GetParam();
  const std::string which = p.owner ? "owner" : "user";
  bool refused = false;
  PdfExportDialogHooks hooks;
  hooks.run_options = [&](PdfExportDialog& f) {
    f.show();
    QLineEdit* edit = p.owner ? f.own_pass_e() : f.user_pass_e();
    edit->setText(QString::fromUtf8(p.password));
    f.ok_button()->click();
    // The click leaves the dialog not accepted, so the refused text is never copied.
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_TRUE(f.isVisible()) << "the form closed";
    auto* box = f.findChild<QMessageBox*>("PasswordRefused");
    // Without the box, cancelling still ends the modal run, so the ASSERT below fails rather than
    // the run hanging.
    if (box == nullptr) {
      ADD_FAILURE() << "no message box";
      return PressCancel(f);
    }
    refused = true;
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_THAT(box->text().toStdString(), HasSubstr("The " + which + " password cannot be used: its character " +
                                                     p.character + " is not in Windows-1252"));
    EXPECT_THAT(box->text().toStdString(), HasSubstr("RC4 takes Windows-1252 passwords only."));
    // The form itself switches to the security tab; the test never selected it.
    EXPECT_EQ(f.page_control()->currentWidget()->objectName(), "SecurityPage");
    box->close();
    // "é" is in Windows-1252, so this password is taken.
    edit->setText(QString::fromUtf8("s\u00e9same"));
    return PressOk(f);
  };
  hooks.choose_file = [](QFileDialog&) { return std::optional<QString>("certificate.pdf"); };
  CertificateExport c(hooks);
  ASSERT_EQ(c.exporter.ShowModal(), ModalResult::kOk);
  EXPECT_TRUE(refused);
  // The stored byte 0xE9 is the "é" typed in the form.
  EXPECT_EQ(p.owner ? c.exporter.settings().owner_password : c.exporter.settings().user_password, "s\xE9same");
}

// Cyrillic falls inside the Basic Multilingual Plane and the emoji outside it; in both the message
// names the whole code point, e.g. U+1F511, never a surrogate half.
INSTANTIATE_TEST_SUITE_P(
    Passwords, RefusedPasswordTest,
    ::testing::Values(
        RefusedPasswordCase{"CyrillicUser", false, "\u043f\u0430\u0440\u043e\u043b\u044c", "U+043F \"\u043f\""},
        RefusedPasswordCase{"CyrillicOwner", true, "\u043f\u0430\u0440\u043e\u043b\u044c", "U+043F \"\u043f\""},
        RefusedPasswordCase{"EmojiUser", false, "key\U0001F511", "U+1F511 \"\U0001F511\""},
        RefusedPasswordCase{"EmojiOwner", true, "ok\U0001F600", "U+1F600 \"\U0001F600\""}),
    kx::test::CaseName());

// Under AES-256 the same passwords are taken, shown again as typed, and stored as the
// UTF-8 the cipher wants; one SASLprep refuses keeps the form open naming the character.
TEST(RunPdfExportDialogTest, Aes256TakesAnyPasswordSaslPrepAllows) {
  PdfExportDialogHooks hooks;
  int shown = 0;
  hooks.run_options = [&](PdfExportDialog& f) {
    f.show();
    // The second run belongs to the second ShowModal, whose form must show the Cyrillic password
    // filled back in.
    if (++shown == 2) {
      // toStdString yields UTF-8, compared with the UTF-8 literal typed in the first run.
      EXPECT_EQ(f.user_pass_e()->text().toStdString(), "\u043f\u0430\u0440\u043e\u043b\u044c");
      return PressOk(f);
    }
    // U+0007 is a control character, which SASLprep refuses.
    f.user_pass_e()->setText(QString::fromUtf8("bell\x07"));
    f.ok_button()->click();
    auto* box = f.findChild<QMessageBox*>("PasswordRefused");
    if (box == nullptr) {
      ADD_FAILURE() << "a control character was taken";
      return PressCancel(f);
    }
    EXPECT_THAT(box->text().toStdString(), HasSubstr("its character U+0007 is one AES-256 passwords may not hold"));
    box->close();
    f.user_pass_e()->setText(QString::fromUtf8("\u043f\u0430\u0440\u043e\u043b\u044c"));
    // The emoji refused under RC4 is accepted under AES-256.
    f.own_pass_e()->setText(QString::fromUtf8("ok\U0001F600"));
    return PressOk(f);
  };
  hooks.choose_file = [](QFileDialog&) { return std::optional<QString>("certificate.pdf"); };
  CertificateExport c(hooks);
  c.exporter.settings().encryption = kx::pdf::PdfEncryption::kAes256;
  ASSERT_EQ(c.exporter.ShowModal(), ModalResult::kOk);
  // The UTF-8 encoding of the Cyrillic word typed in the form, stored unchanged as bytes.
  EXPECT_EQ(c.exporter.settings().user_password, "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C");
  EXPECT_EQ(c.exporter.settings().owner_password, "ok\xF0\x9F\x98\x80");
  // Shown again as typed when the form comes back.
  ASSERT_EQ(c.exporter.ShowModal(), ModalResult::kOk);
  EXPECT_EQ(shown, 2);
}

// A form closed with such a password by other means still weakens nothing.
TEST(RunPdfExportDialogTest, PasswordRefusedEvenWhenTheFormIsClosedAnotherWay) {
  PdfExportDialogHooks hooks;
  hooks.run_options = [](PdfExportDialog& f) {
    f.user_pass_e()->setText(QString::fromUtf8("\u043f\u0430\u0440\u043e\u043b\u044c"));
    // The hook returns an int, so the enum is converted explicitly.
    return int(QDialog::Accepted);
  };
  bool save_asked = false;
  hooks.choose_file = [&](QFileDialog&) {
    save_asked = true;
    return std::optional<QString>("certificate.pdf");
  };
  CertificateExport c(hooks);
  EXPECT_THROW(c.exporter.ShowModal(), PdfPasswordError);
  EXPECT_FALSE(save_asked);
  // The refused password is not copied into the settings; they keep the certificate's empty user
  // password.
  EXPECT_EQ(c.exporter.settings().user_password, "");
}

// The parameter says whether the export is a slave export.
class CancelTest : public ::testing::TestWithParam<bool> {};

TEST_P(CancelTest, CancelKeepsAllSettingsButTitleOutlineAndSlaveOpen) {
  const bool slave = GetParam();
  PdfExportDialogHooks hooks;
  bool save_asked = false;
  hooks.run_options = [&](PdfExportDialog& f) {
    // The "open after export" box is hidden only for slave exports.
    EXPECT_EQ(f.open_cb()->isHidden(), slave);
    ChangeEverything(f);
    return PressCancel(f);
  };
  hooks.choose_file = [&](QFileDialog&) {
    save_asked = true;
    return std::optional<QString>("x.pdf");
  };
  CertificateExport c(hooks);
  // With the title empty, ShowModal takes the report's name for it even when the form is
  // cancelled.
  c.exporter.settings().title.clear();
  c.exporter.filter().slave_export = slave;
  // Copies taken before ShowModal for the full comparison at the end.
  const PdfExportSettings before = c.exporter.settings();
  const report::ExportFilterSettings filter_before = c.exporter.filter();

  EXPECT_EQ(c.exporter.ShowModal(), ModalResult::kCancel);
  EXPECT_FALSE(save_asked);

  // What ShowModal may change even when cancelled...
  PdfExportSettings expected = before;
  expected.title = u"Certificate";  // the report's name, as the title was empty
  expected.outline = false;         // the report's preview hides its outline
  if (slave) expected.open_after_export = false;
  const auto& after = c.exporter.settings();
  EXPECT_EQ(after.title, expected.title);
  EXPECT_EQ(after.outline, expected.outline);
  EXPECT_EQ(after.open_after_export, expected.open_after_export);
  // ...and nothing else.
  EXPECT_TRUE(test::Tie(after) == test::Tie(expected));
  EXPECT_TRUE(test::Tie(c.exporter.filter()) == test::Tie(filter_before));
}

INSTANTIATE_TEST_SUITE_P(Modes, CancelTest, ::testing::Values(false, true),
                         [](const auto& case_info) { return case_info.param ? "Slave" : "Ordinary"; });

// A slave export copies the form on OK but never asks for a file.
TEST(RunPdfExportDialogTest, SlaveExportCopiesSettingsWithoutTheSaveDialog) {
  bool save_asked = false;
  PdfExportDialogHooks hooks;
  hooks.run_options = [](PdfExportDialog& f) {
    ChangeEverything(f);
    return PressOk(f);
  };
  hooks.choose_file = [&](QFileDialog&) {
    save_asked = true;
    return std::optional<QString>();
  };
  CertificateExport c(hooks);
  c.exporter.filter().slave_export = true;
  EXPECT_EQ(c.exporter.ShowModal(), ModalResult::kOk);
  EXPECT_FALSE(save_asked);
  EXPECT_EQ(c.exporter.settings().title, u"New title");
  // file_name keeps the preset name, since no save dialog ran.
  EXPECT_EQ(c.exporter.filter().file_name, "Kestrolux Certificate - 2026-01-01 10-00-00.pdf");
}

// OK in the form copies every control before the save dialog runs, so a Cancel there leaves the
// copy in place.
TEST(RunPdfExportDialogTest, CancelInTheSaveDialogReturnsCancelAfterTheCopy) {
  PdfExportDialogHooks hooks;
  hooks.run_options = [](PdfExportDialog& f) {
    ChangeEverything(f);
    return PressOk(f);
  };
  hooks.choose_file = [](QFileDialog&) { return std::optional<QString>(); };
  CertificateExport c(hooks);
  EXPECT_EQ(c.exporter.ShowModal(), ModalResult::kCancel);
  ExpectEverythingCopied(c.exporter);
  // file_name keeps its preset value rather than a chosen one.
  EXPECT_EQ(c.exporter.filter().file_name, "Kestrolux Certificate - 2026-01-01 10-00-00.pdf");

  // The engine writes nothing after a Cancel.
  test::TempDir dir;
  c.exporter.filter().default_path = dir.path().string();
  // ExportReport runs the same hooks again, the save dialog cancels again, and the export returns
  // false with the empty folder untouched.
  EXPECT_FALSE(report::ExportReport(*c.report, c.exporter));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Whether the overwrite prompt is on and whether the filter names a default folder.
struct SaveDialogCase {
  const char* label;
  bool overwrite_prompt;
  bool default_path;
};

class SaveDialogSetupTest : public ::testing::TestWithParam<SaveDialogCase> {};

// Inspects the QFileDialog the exporter prepared, then cancels it; the process's current folder
// must be the same afterwards.
TEST_P(SaveDialogSetupTest, SaveDialogIsPreparedFromTheSettings) {
  const SaveDialogCase& p = GetParam();
  test::TempDir dir;
  const QString cwd = QDir::currentPath();
  bool asked = false;
  PdfExportDialogHooks hooks;
  // The free function converts to the hook's function type.
  hooks.run_options = PressOk;
  hooks.choose_file = [&](QFileDialog& save) {
    asked = true;
    EXPECT_EQ(save.objectName(), "SaveDialog1");
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    // The widget-based dialog is the one whose "fileNameEdit" child RealDialogsDrivenLikeAUser can
    // find.
    EXPECT_TRUE(save.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(save.testOption(QFileDialog::ReadOnly));
    // DontConfirmOverwrite is set exactly when overwrite_prompt is off.
    EXPECT_EQ(save.testOption(QFileDialog::DontConfirmOverwrite), !p.overwrite_prompt);
    EXPECT_EQ(save.nameFilters(), QStringList{"Adobe PDF file (*.pdf)"});
    EXPECT_EQ(save.defaultSuffix(), "pdf");
    // Without DefaultPath the dialog starts where the user last was.
    if (p.default_path) {
      // Both sides are made canonical so links or relative parts in the temporary path cannot make
      // them differ.
      EXPECT_EQ(QDir(save.directory()).canonicalPath(),
                QDir(QString::fromStdString(dir.path().string())).canonicalPath());
    }
    // The proposed name is the one the save command set.
    const QStringList files = save.selectedFiles();
    // Exactly one proposed file, the preset name.
    EXPECT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(files.value(0)).fileName(), "Kestrolux Certificate - 2026-01-01 10-00-00.pdf");
    return std::optional<QString>();
  };
  CertificateExport c(hooks);
  c.exporter.filter().overwrite_prompt = p.overwrite_prompt;
  if (p.default_path) c.exporter.filter().default_path = dir.path().string();
  EXPECT_EQ(c.exporter.ShowModal(), ModalResult::kCancel);
  EXPECT_TRUE(asked);
  // Preparing and running the save dialog must not move the process's current folder.
  EXPECT_EQ(QDir::currentPath(), cwd);
}

INSTANTIATE_TEST_SUITE_P(Settings, SaveDialogSetupTest,
                         ::testing::Values(SaveDialogCase{"PromptInDefaultPath", true, true},
                                           SaveDialogCase{"NoPromptInCurrentFolder", false, false}),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

// file_name and slave_export on the filter, the report's file, and the name PresetFileName must
// return.
struct PresetCase {
  const char* label;
  const char* file_name;
  bool slave;
  const char* report_file;
  const char* expected;
};

class PresetFileNameTest : public ::testing::TestWithParam<PresetCase> {};

// PresetFileName needs only a filter and a report, so it is tested without any dialog.
TEST_P(PresetFileNameTest, ProposesFileNameOrTheReportsName) {
  const PresetCase& p = GetParam();
  report::ExportFilterSettings filter;
  filter.file_name = p.file_name;
  filter.slave_export = p.slave;
  report::Report r;
  r.file_name = p.report_file;
  EXPECT_EQ(PresetFileName(filter, &r), QString::fromUtf8(p.expected));
}

// A given name wins; a slave export keeps an empty one; otherwise the report file loses its folder
// (with "/" or "\\" as separator) and its last extension, e.g. "a.b/name.tar.frf" gives
// "name.tar.pdf", and an empty report file gives only ".pdf".
INSTANTIATE_TEST_SUITE_P(
    Names, PresetFileNameTest,
    ::testing::Values(PresetCase{"FileNameWins", "/tmp/given.pdf", false, "/r/cert.frf", "/tmp/given.pdf"},
                      PresetCase{"SlaveKeepsEmptyName", "", true, "/r/cert.frf", ""},
                      PresetCase{"ReportNameWithoutFolder", "", false, "/home/u/reports/cert.frf", "cert.pdf"},
                      PresetCase{"BackslashesAreFolders", "", false, "C:\\Reports\\Cert.frf", "Cert.pdf"},
                      PresetCase{"LastExtensionOnly", "", false, "a.b/name.tar.frf", "name.tar.pdf"},
                      PresetCase{"NoExtension", "", false, "reports/cert", "cert.pdf"},
                      PresetCase{"NoReportFile", "", false, "", ".pdf"}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// Each parameter is quality text that must fail integer conversion.
class BadQualityTest : public ::testing::TestWithParam<const char*> {};

// Goes through ExportReport so the ConversionError reaches the caller; controls copied before the
// quality keep their new values and those after it keep the old ones.
TEST_P(BadQualityTest, RaisesAfterTheFormClosedAndKeepsWhatWasCopiedBefore) {
  test::TempDir dir;
  // A QPointer turns null when the dialog is deleted, so its freeing can be checked after the
  // throw with no dangling pointer.
  QPointer<PdfExportDialog> form;
  bool save_asked = false;
  PdfExportDialogHooks hooks;
  hooks.run_options = [&](PdfExportDialog& f) {
    form = &f;
    f.show();
    ChangeEverything(f);
    f.quality()->setText(GetParam());
    const int result = PressOk(f);
    // OK still closes the form; the bad text only fails when it is converted after the form has
    // closed.
    EXPECT_FALSE(f.isVisible());
    return result;
  };
  hooks.choose_file = [&](QFileDialog&) {
    save_asked = true;
    return std::optional<QString>("out.pdf");
  };
  CertificateExport c(hooks);
  c.exporter.filter().default_path = dir.path().string();
  const PdfExportSettings before = c.exporter.settings();

  try {
    report::ExportReport(*c.report, c.exporter);
    ADD_FAILURE() << "no conversion error";
  } catch (const report::ConversionError& e) {
    // E.g. "9x" gives "'9x' is not a valid integer value", quotes included.
    EXPECT_EQ(std::string(e.what()), "'" + std::string(GetParam()) + "' is not a valid integer value");
  }
  EXPECT_TRUE(form.isNull()) << "the form is freed";
  EXPECT_FALSE(save_asked);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is written";

  const auto& s = c.exporter.settings();
  // Copied before the quality:
  EXPECT_EQ(s.owner_password, "own\xE9r");
  EXPECT_EQ(s.user_password, "user");
  EXPECT_TRUE(s.protection_flags.Has(PdfEncBit::kModify));
  EXPECT_FALSE(s.protection_flags.Has(PdfEncBit::kPrint));
  // The page range was copied before the quality failed.
  EXPECT_EQ(c.exporter.filter().page_numbers, "2-3");
  EXPECT_FALSE(s.compressed);
  EXPECT_TRUE(s.background);
  EXPECT_FALSE(s.open_after_export);
  // Not reached:
  EXPECT_EQ(s.quality, before.quality);
  EXPECT_EQ(s.title, before.title);
  EXPECT_EQ(s.producer, before.producer);
  EXPECT_EQ(s.hide_toolbar, before.hide_toolbar);
  EXPECT_EQ(s.print_scaling, before.print_scaling);
}

// The empty text and one with a leading space fail like letters; case names come from the index,
// as Case0 to Case3.
INSTANTIATE_TEST_SUITE_P(Texts, BadQualityTest, ::testing::Values("abc", "", "9x", " 90"),
                         [](const auto& case_info) { return "Case" + std::to_string(case_info.index); });

TEST(RunPdfExportDialogTest, AStreamExportShowsNoDialog) {
  bool shown = false;
  PdfExportDialogHooks hooks;
  hooks.run_options = [&](PdfExportDialog& f) {
    shown = true;
    return PressCancel(f);
  };
  CertificateExport c(hooks);
  std::ostringstream out;
  c.exporter.filter().stream = &out;
  // show_dialog stays true, so the stream alone is what skips the form.
  ASSERT_TRUE(c.exporter.filter().show_dialog);
  EXPECT_TRUE(report::ExportReport(*c.report, c.exporter));
  EXPECT_FALSE(shown);
  // A written PDF begins with its version header.
  EXPECT_EQ(out.str().substr(0, 8), "%PDF-1.5");
}

// Grabs each tab as the certificate's export shows it; with KX_DIALOG_SCREENSHOTS naming a
// folder, the pictures are written there (docs/images holds the ones the user guide shows).
TEST(RunPdfExportDialogTest, EachTabOfTheCertificatesFormRenders) {
  // Empty when unset, and then no picture is saved.
  const QString folder = qEnvironmentVariable("KX_DIALOG_SCREENSHOTS");
  const char* const names[] = {"export", "information", "security", "viewer"};
  PdfExportDialogHooks hooks;
  hooks.run_options = [&](PdfExportDialog& f) {
    f.show();
    // Waits for the window to be exposed so grab captures drawn content.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (int i = 0; i < 4; ++i) {
      f.page_control()->setCurrentIndex(i);
      // Lets the switched tab lay out and paint before the grab.
      QCoreApplication::processEvents();
      const QPixmap shot = f.grab();
      // The device-independent size stays the same under any screen scaling, so 294 by 351 holds
      // on any display.
      EXPECT_EQ(shot.deviceIndependentSize().toSize(), QSize(294, 351));
      // Not blank: frames, text and boxes leave many colours.
      const QImage image = shot.toImage();
      QSet<QRgb> colours;
      // Every second pixel in each direction, a quarter of the image, is enough to count colours.
      for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
      }
      // More than 8 distinct colours counts as a drawn tab; names[i] says which tab failed.
      EXPECT_GT(colours.size(), 8) << names[i];
      if (!folder.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("dialog-%1.png").arg(names[i])), "PNG"));
      }
    }
    return PressCancel(f);
  };
  CertificateExport c(hooks);
  EXPECT_EQ(c.exporter.ShowModal(), ModalResult::kCancel);
}

// No hooks: the real form and save dialog are driven by keys through test::WhenModal, with the
// report's file name cleared and a default folder set.
TEST(RunPdfExportDialogTest, RealDialogsDrivenLikeAUser) {
  test::TempDir dir;
  const QString cwd = QDir::currentPath();
  PdfExport exporter;
  auto report = test::MakeCertificateReport();
  test::ApplyCertificateSettings(exporter);
  exporter.report = report.get();
  exporter.filter().file_name.clear();
  exporter.filter().default_path = dir.path().string();
  // No hooks are passed, so the real dialogs run.
  InstallPdfExportDialog(exporter, nullptr);

  bool form_seen = false;
  bool save_seen = false;
  test::WhenModal<PdfExportDialog>([&](PdfExportDialog& f) {
    form_seen = true;
    // Index 1 is the "information" tab, where the title edit is.
    f.page_control()->setCurrentIndex(1);
    // Selected first so the typed text replaces the certificate's title.
    f.title_e()->selectAll();
    QTest::keyClicks(f.title_e(), "Typed title");
    // Set up before OK is pressed, because the save dialog opens as soon as OK is taken.
    test::WhenModal<QFileDialog>([&](QFileDialog& save) {
      save_seen = true;
      auto* name = save.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      // The report has no file, so the name proposed is only the extension.
      EXPECT_EQ(name->text(), ".pdf");
      // No suffix or folder typed: the default suffix and default_path turn "typed" into typed.pdf
      // inside the temporary folder.
      name->setText("typed");
      QTest::keyClick(name, Qt::Key_Return);
    });
    // Space activates the button as a user pressing it would.
    QTest::keyClick(f.ok_button(), Qt::Key_Space);
  });
  EXPECT_EQ(exporter.ShowModal(), ModalResult::kOk);
  EXPECT_TRUE(form_seen);
  EXPECT_TRUE(save_seen);
  EXPECT_EQ(exporter.settings().title, u"Typed title");
  // Compared as paths so separators in the stored name cannot cause a mismatch.
  EXPECT_EQ(std::filesystem::path(exporter.filter().file_name), dir / "typed.pdf");
  EXPECT_EQ(QDir::currentPath(), cwd);

  // Escape cancels the form.
  test::WhenModal<PdfExportDialog>([](PdfExportDialog& f) { QTest::keyClick(&f, Qt::Key_Escape); });
  // Escape ends the form with Cancel, so no save dialog opens and ShowModal returns kCancel.
  EXPECT_EQ(exporter.ShowModal(), ModalResult::kCancel);
}

}  // namespace
}  // namespace kx::pdf::dialog
