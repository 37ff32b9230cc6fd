// The two commands with the real template, painter and PDF writer; the dialogs are
// answered by hooks, the preview replaced or closed by a timer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <functional>
#include <regex>

#include "certificate/certificate_commands.h"
#include "pdf/dialog/pdf_export_dialog.h"
#include "pdf/dialog/run_pdf_export_dialog.h"
#include "report/render/preview_window.h"
#include "tests/support/qt_grant_line.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using kx::certificate::CertificateCommands;
using kx::test::RunCommand;

// Each test drives a real CertificateCommands. Dialogs and printers are answered through hooks,
// and modal windows through zero-delay timers.
class CertificateCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::test::EnsureQApplication();
    setenv("KX_AUTO_CLOSE_MESSAGES", "1", 1);
    setenv("KX_OPEN_COMMAND", "true", 1);  // no viewer in tests
  }
  // Only the first variable is removed; KX_OPEN_COMMAND stays set for later tests in the same
  // process.
  void TearDown() override { unsetenv("KX_AUTO_CLOSE_MESSAGES"); }

  // Answers both dialogs as a user who changes nothing and saves to `path`.
  void ConfirmDialogs(CertificateCommands& commands, const fs::path& path, QString* proposed = nullptr) {
    kx::pdf::dialog::PdfExportDialogHooks hooks;
    hooks.run_options = [](kx::pdf::dialog::PdfExportDialog&) { return static_cast<int>(QDialog::Accepted); };
    // When proposed is given, records the bare file name the save dialog preselected, so a test
    // can check the default name. The answer is always path, whatever was proposed.
    hooks.choose_file = [path, proposed](QFileDialog& dialog) -> std::optional<QString> {
      if (proposed && !dialog.selectedFiles().isEmpty()) *proposed = QFileInfo(dialog.selectedFiles().first()).fileName();
      return QString::fromStdString(path.string());
    };
    // Each test calls this on its own commands object before SaveCertificateAsPdf.
    kx::pdf::dialog::InstallPdfExportDialog(commands.pdf_export1(), nullptr, hooks);
  }

  // Per-test temporary folder for every file a test writes.
  kx::test::TempDir dir_;
};

TEST_F(CertificateCommandsTest, PrintFillsWithTheUpperCasedNameAndTodaysDate) {
  CertificateCommands commands(nullptr);
  int previews = 0;
  // Replacing show_report skips the preview window, so the prepared report can be inspected
  // directly.
  commands.show_report = [&](kx::report::Report& report) {
    ++previews;
    // An ASSERT inside the lambda only leaves the lambda; the previews counter below is what
    // proves the hook ran exactly once.
    ASSERT_EQ(report.prepared_pages().size(), 1u);
    auto& page = *report.prepared_pages()[0];
    auto* name = dynamic_cast<kx::report::MemoView*>(page.FindObject("NameMemo"));
    auto* date = dynamic_cast<kx::report::MemoView*>(page.FindObject("DateMemo"));
    ASSERT_TRUE(name && date);
    // Upper-casing changes letters only: the apostrophe, spaces and brackets of the input come
    // through unchanged.
    EXPECT_EQ(name->text, u"MARY O'NEIL [QA]");
    // The expected text is the whole grant line for the system locale, computed at test time, so
    // the test holds on any day.
    EXPECT_EQ(QString::fromStdU16String(date->text).toStdString(), kx::test::QtGrantLineToday(QLocale::system()));
  };
  commands.PrintCertificate(u"mary o'neil [qa]");
  EXPECT_EQ(previews, 1);
}

TEST_F(CertificateCommandsTest, ThePreviewOpensModalMaximisedAtFullSizeAndPrints) {
  CertificateCommands commands(nullptr);
  const fs::path printed = dir_ / "printed.pdf";
  bool checked = false;
  // PrintCertificate blocks in the modal preview's event loop. A zero-delay timer queued before
  // the call therefore fires inside that loop, once the preview is the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<kx::report::render::PreviewWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isModal());
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_DOUBLE_EQ(window->zoom(), 1.0);
    ASSERT_NE(window->print_action(), nullptr);
    // The tool bar's print button, with the print dialog answered: print into a PDF file.
    window->choose_printer = [&](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(printed.string()));
      return true;
    };
    window->print_action()->trigger();
    checked = true;
    // Closing the preview ends its loop so PrintCertificate returns; without this the test would
    // block.
    window->accept();
  });
  commands.PrintCertificate(u"Grace Hopper");
  // checked shows the timer body ran to its end, since a failed ASSERT inside the lambda only
  // returns from it.
  ASSERT_TRUE(checked);
  ASSERT_TRUE(fs::exists(printed));
  KX_REQUIRE_PROGRAM("pdfinfo");
  const auto info = RunCommand({"pdfinfo", printed.string()});
  // pdfinfo pads each value with spaces, hence " +" before the count.
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +1\\n"))) << info.out;
  // Letter landscape: 792 x 612 points.
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Page size: +79[12](\\.\\d+)? x 61[12](\\.\\d+)? pts")))
      << info.out;
  KX_REQUIRE_PROGRAM("pdftotext");
  // The printed page carries the two lines as text.
  const auto text = RunCommand({"pdftotext", "-enc", "UTF-8", printed.string(), "-"});
  EXPECT_THAT(text.out, HasSubstr("GRACE HOPPER"));
  EXPECT_THAT(text.out, HasSubstr(kx::test::QtGrantLineToday(QLocale::system())));
}

// Runs `inside` in the preview the print command opens, then closes the preview.
void InsidePreview(CertificateCommands& commands, const std::function<void(kx::report::render::PreviewWindow&)>& inside) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<kx::report::render::PreviewWindow*>(QApplication::activeModalWidget());
    // If no modal preview is active when the timer fires, inside is skipped and nothing is closed.
    // ran then stays false, and the expectation below reports it.
    if (window == nullptr) return;
    inside(*window);
    ran = true;
    window->accept();
  });
  commands.PrintCertificate(u"Grace Hopper");
  EXPECT_TRUE(ran) << "the preview did not open";
}

TEST_F(CertificateCommandsTest, APrinterThatCannotBeOpenedIsReported) {
  CertificateCommands commands(nullptr);
  const fs::path unreachable = dir_ / "no" / "such" / "folder" / "printed.pdf";
  QString shown_caption, shown_text;
  InsidePreview(commands, [&](kx::report::render::PreviewWindow& window) {
    window.choose_printer = [&](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(unreachable.string()));
      return true;
    };
    // The error box as the user gets it: read and close it from inside its own loop.
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown_caption = box->windowTitle();
        shown_text = box->text();
        box->accept();
      }
    });
    window.print_action()->trigger();
  });
  // The box has a fixed caption and names the failing path, and no partial file is left at that
  // path.
  EXPECT_EQ(shown_caption, QStringLiteral("Error"));
  EXPECT_TRUE(shown_text.contains(QString::fromStdString(unreachable.string()))) << shown_text.toStdString();
  EXPECT_FALSE(fs::exists(unreachable));
}

TEST_F(CertificateCommandsTest, EnterAndSpacePressTheFocusedPreviewButton) {
  CertificateCommands commands(nullptr);
  // Return and Enter are separate keys; Enter is the keypad key, so it is sent with
  // KeypadModifier, as a real keypad press would be.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    int asked = 0;
    InsidePreview(commands, [&](kx::report::render::PreviewWindow& window) {
      // Returning false answers the print dialog with cancel; only the number of times it is asked
      // matters.
      window.choose_printer = [&](QPrinter&) {
        ++asked;
        return false;
      };
      QWidget* print_button = window.tool_bar()->widgetForAction(window.print_action());
      ASSERT_NE(print_button, nullptr);
      // Without tab focus the keyboard cannot reach the button, so key presses sent to it here
      // would prove nothing about real use.
      EXPECT_NE(print_button->focusPolicy() & Qt::TabFocus, 0) << "the keyboard cannot reach the button";
      print_button->setFocus();
      QTest::keyClick(print_button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    });
    // Exactly one: the key must press the button once, neither missing it nor printing twice.
    EXPECT_EQ(asked, 1) << "key " << key;
  }
}

TEST_F(CertificateCommandsTest, SaveProposesTheTimeStampedNameAndWritesTheFile) {
  KX_REQUIRE_PROGRAM("qpdf");
  CertificateCommands commands(nullptr);
  const fs::path out = dir_ / "saved.pdf";
  QString proposed;
  ConfirmDialogs(commands, out, &proposed);
  commands.SaveCertificateAsPdf(u"alan turing");
  // The proposed name has two-digit date fields, a four-digit year and a time with dots in place
  // of colons, the form DefaultPdfFileName produces in the dates tests.
  EXPECT_TRUE(std::regex_match(proposed.toStdString(),
                               std::regex(R"(Kestrolux Certificate - \d\d\.\d\d\.\d{4} \d\d\.\d\d\.\d\d\.pdf)")))
      << proposed.toStdString();
  ASSERT_TRUE(fs::exists(out));
  // After saving, the exporter's filter holds the full chosen path rather than the proposed name.
  EXPECT_EQ(commands.pdf_export1().filter().file_name, out.string()) << "FileName holds the chosen path";
  // qpdf --check exits with 0 only when the file's structure reads back without errors.
  const auto check = RunCommand({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  KX_REQUIRE_PROGRAM("pdftotext");
  const auto text = RunCommand({"pdftotext", "-enc", "UTF-8", out.string(), "-"});
  EXPECT_THAT(text.out, HasSubstr("ALAN TURING"));
  EXPECT_THAT(text.out, HasSubstr(kx::test::QtGrantLineToday(QLocale::system())));
}

TEST_F(CertificateCommandsTest, CancellingTheOptionsWritesNothing) {
  CertificateCommands commands(nullptr);
  kx::pdf::dialog::PdfExportDialogHooks hooks;
  // Rejecting the options must end the command before the file dialog; choose_file fails the test
  // if it is reached.
  hooks.run_options = [](kx::pdf::dialog::PdfExportDialog&) { return static_cast<int>(QDialog::Rejected); };
  hooks.choose_file = [](QFileDialog&) -> std::optional<QString> {
    ADD_FAILURE() << "the save dialog must not open";
    return std::nullopt;
  };
  kx::pdf::dialog::InstallPdfExportDialog(commands.pdf_export1(), nullptr, hooks);
  const fs::path before = fs::current_path();
  // The working folder becomes the empty temporary folder, so a file written under a relative
  // default name would land there and make it non-empty.
  fs::current_path(dir_.path());
  commands.SaveCertificateAsPdf(u"nobody");
  // Restored right after the command and before any check.
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// Replaces what legitimately differs between two runs: dates and the file identifier.
std::string WithoutDatesAndIdentifier(std::string bytes) {
  // PDF dates are "(D:" with fourteen digits and an optional zone suffix up to the closing
  // parenthesis. Every such string becomes "(D:date)".
  bytes = std::regex_replace(bytes, std::regex(R"(\(D:\d{14}[^)]*\))"), "(D:date)");
  // The file identifier is an array of two hex strings; both are replaced together, whatever their
  // length.
  bytes = std::regex_replace(bytes, std::regex(R"(/ID *\[ *<[0-9a-fA-F]+> *<[0-9a-fA-F]+> *\])"), "/ID[id]");
  return bytes;
}

TEST_F(CertificateCommandsTest, CommandLineWritesTheSameDocumentAsTheSaveCommand) {
  // The command-line program is expected in the build folder under app.
  const std::string cli = std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf";
  ASSERT_TRUE(fs::exists(cli)) << cli << " is built with the tests";
  CertificateCommands commands(nullptr);
  const fs::path saved = dir_ / "saved.pdf";
  ConfirmDialogs(commands, saved);
  commands.SaveCertificateAsPdf(u"Ada Lovelace");
  const fs::path written = dir_ / "written.pdf";
  // A token of our own in a private configuration, whatever the build's token is.
  fs::create_directories(dir_ / "config" / "Kestrolux");
  // The configuration holds a launch token that the command line below repeats as the first word
  // of its single argument.
  kx::test::WriteFile(dir_ / "config" / "Kestrolux" / "certificate.ini", "[General]\nlaunch_token=testtoken0000001\n");
  // offscreen lets the program run without a display, and XDG_CONFIG_HOME points it at the
  // configuration written above. The token and name travel as one argument.
  const auto r = RunCommand({"env", "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir_ / "config").string(), cli,
                             "testtoken0000001 Ada Lovelace", "-o", written.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string a = WithoutDatesAndIdentifier(kx::test::ReadFile(saved));
  const std::string b = WithoutDatesAndIdentifier(kx::test::ReadFile(written));
  // Sizes are compared on their own so a length mismatch shows numbers, since the full comparison
  // prints no difference.
  EXPECT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b) << "the two documents differ beyond dates and identifier";
}

// Object numbers in the order their headers stand in the file.
std::vector<int> ObjectOrder(const std::string& pdf) {
  std::vector<int> order;
  // A header must stand between CRLF line ends with generation 0. For example, "\r\n6 0 obj\r\n"
  // adds 6; a header with another generation or line end is left out.
  const std::regex header("\r\n(\\d+) 0 obj\r\n");
  for (auto m = std::sregex_iterator(pdf.begin(), pdf.end(), header); m != std::sregex_iterator(); ++m) {
    order.push_back(std::stoi((*m)[1]));
  }
  return order;
}

// The saved certificate's structure, with "Embedded fonts" cleared in the dialog and
// with the stored settings: the numbering and order of its objects and its resources.
TEST_F(CertificateCommandsTest, SavedCertificateHasItsObjectsInTheirPlaces) {
  const bool have_qpdf = kx::test::HaveProgram("qpdf");
  // The same checks run for both settings of the embedded-fonts box, each with a fresh commands
  // object that reads the stored settings.
  for (const bool embedded : {false, true}) {
    CertificateCommands commands(nullptr);
    const fs::path out = dir_ / (embedded ? "embedded.pdf" : "plain.pdf");
    kx::pdf::dialog::PdfExportDialogHooks hooks;
    hooks.run_options = [embedded](kx::pdf::dialog::PdfExportDialog& dialog) {
      // The stored setting is expected to have the box checked, so false is the changed case.
      EXPECT_TRUE(dialog.embedded_cb()->isChecked()) << "stored with fonts embedded";
      dialog.embedded_cb()->setChecked(embedded);
      return static_cast<int>(QDialog::Accepted);
    };
    hooks.choose_file = [out](QFileDialog&) -> std::optional<QString> { return QString::fromStdString(out.string()); };
    kx::pdf::dialog::InstallPdfExportDialog(commands.pdf_export1(), nullptr, hooks);
    commands.SaveCertificateAsPdf(u"John Smith");
    ASSERT_TRUE(fs::exists(out));
    const std::string pdf = kx::test::ReadFile(out);

    // Header version 1.5 with a CRLF line end, as every line end in these checks.
    EXPECT_EQ(pdf.substr(0, 10), "%PDF-1.5\r\n");
    // 792 by 612 points: the page is wider than it is tall.
    EXPECT_THAT(pdf, HasSubstr("/MediaBox [0 0 792.00 612.00 ]\r\n"));
    // The page resources name two fonts at objects 4 and 5 and one image at object 2. The page
    // itself is object 6, the only kid.
    EXPECT_THAT(pdf, HasSubstr("/Font << /F0 4 0 R /F1 5 0 R >>\r\n/XObject << /Im0 2 0 R >>\r\n"));
    EXPECT_THAT(pdf, HasSubstr("/Kids [6 0 R ]\r\n/Count 1\r\n"));
    EXPECT_THAT(pdf, HasSubstr("/PageMode /UseNone\r\n/ViewerPreferences <<\r\n/DisplayDocTitle true\r\n"
                               "/CenterWindow true\r\n>>"));
    if (!embedded) {
      // Without embedding there are 16 objects. The xref starts at 0 with 17 entries, entry 0
      // being the free list head, and the trailer names 16 as root and 15 as info.
      EXPECT_EQ(ObjectOrder(pdf), (std::vector<int>{2, 3, 6, 7, 8, 9, 10, 4, 11, 12, 13, 14, 5, 1, 15, 16}));
      EXPECT_THAT(pdf, HasSubstr("xref\r\n0 17\r\n"));
      EXPECT_THAT(pdf, HasSubstr("/Size 17\r\n/Root 16 0 R\r\n/Info 15 0 R\r\n"));
      EXPECT_THAT(pdf, Not(HasSubstr("/FontFile2")));
    } else {
      // Each font's file object comes first among its objects.
      EXPECT_EQ(ObjectOrder(pdf), (std::vector<int>{2, 3, 6, 7, 8, 9, 10, 11, 4, 12, 13, 14, 15, 16, 5, 1, 17, 18}));
      // With embedding there are 18 objects, and the two font files are objects 7 and 12.
      EXPECT_THAT(pdf, HasSubstr("/FontFile2 7 0 R\r\n"));
      EXPECT_THAT(pdf, HasSubstr("/FontFile2 12 0 R\r\n"));
    }
    EXPECT_THAT(pdf, HasSubstr("/BaseFont /Arial,Bold\r\n"));
    EXPECT_THAT(pdf,
                HasSubstr("/Title <FEFF004B0065007300740072006F006C007500780020004300650072007400690066006900630061"
                          "00740065>\r\n"));
    // qpdf is optional inside the loop, so the byte checks above still run without it.
    if (have_qpdf) {
      const auto check = RunCommand({"qpdf", "--check", out.string()});
      EXPECT_EQ(check.exit_code, 0) << check.out;
      EXPECT_THAT(check.out, Not(HasSubstr("WARNING")));
    }
  }
  // The bytes were checked either way; the reading was not.
  KX_REQUIRE_PROGRAM("qpdf");
}

}  // namespace
