// "Save Certificate as PDF File" from the main window through the real options form, the
// real save dialog and the progress window, answered like a user by looking at the top
// modal window every 20 ms. Only the opener is replaced: a script that logs its argument.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/certificate_gui/main_window.h"
#include "app/certificate_gui/security_settings.h"
#include "certificate/certificate_commands.h"
#include "pdf/dialog/pdf_export_dialog.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using kx::app::MainWindow;
using kx::pdf::dialog::PdfExportDialog;
using kx::test::RunCommand;

constexpr char16_t kToken[] = u"k7q2m9x4w1r8t5z3";
constexpr int kPollMs = 20;
constexpr int kGiveUpMs = 60000;

const QRegularExpression& ProposedNamePattern() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^Kestrolux Certificate - (\d\d\.\d\d\.\d{4} \d\d\.\d\d\.\d\d)\.pdf$)"));
  return pattern;
}

// The moment a proposed name stands for, or an invalid time when it does not match.
QDateTime StampOf(const QString& name) {
  const QRegularExpressionMatch match = ProposedNamePattern().match(name);
  if (!match.hasMatch()) return {};
  return QDateTime::fromString(match.captured(1), QStringLiteral("MM.dd.yyyy HH.mm.ss"));
}

QDateTime WholeSecond(const QDateTime& t) { return t.addMSecs(-t.time().msec()); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Plays the user at the dialogs of the save command: confirms the options form unchanged,
// saves under the proposed name in the folder the save dialog opens in, and answers the
// overwrite questions from `answers`, in order.
class DialogUser {
 public:
  struct FileDialogLook {
    QString proposed;
    QString start_folder;
    QDateTime seen_at;
  };

  DialogUser() {
    clock_.start();
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }

  std::deque<QMessageBox::StandardButton> answers;
  // Runs when a save dialog is first seen, before the user answers it.
  std::function<void(const FileDialogLook&)> on_file_dialog;
  // Runs whenever the save dialog is back on top after an overwrite question was answered No.
  std::function<void()> after_no;

  std::vector<QString> form_captions;
  std::vector<bool> form_embedded_checked;
  std::vector<FileDialogLook> file_dialogs;
  std::vector<QString> questions;
  std::vector<std::string> problems;

 private:
  void Tick() {
    if (return_pending_) return;
    QWidget* top = QApplication::activeModalWidget();
    if (clock_.elapsed() > kGiveUpMs) {
      // Never hang the test program: leave every dialog that is still up.
      if (top) {
        problems.push_back(std::string("gave up waiting, closing ") + top->metaObject()->className());
        QMetaObject::invokeMethod(top, "reject", Qt::QueuedConnection);
      }
      return;
    }
    if (auto* form = qobject_cast<PdfExportDialog*>(top)) {
      if (form == last_form_) return;
      last_form_ = form;
      form_captions.push_back(form->windowTitle());
      form_embedded_checked.push_back(form->embedded_cb()->isChecked());
      auto* ok = form->findChild<QPushButton*>(QStringLiteral("OkB"));
      if (!ok) {
        problems.push_back("the options form has no OkB");
        QMetaObject::invokeMethod(form, "reject", Qt::QueuedConnection);
        return;
      }
      QTest::mouseClick(ok, Qt::LeftButton);
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(top)) {
      if (box == last_box_) return;
      last_box_ = box;
      questions.push_back(box->text());
      if (answers.empty()) {
        problems.push_back("unexpected message: " + box->text().toStdString());
        QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        return;
      }
      const QMessageBox::StandardButton answer = answers.front();
      answers.pop_front();
      last_answer_ = answer;
      QAbstractButton* button = box->button(answer);
      if (!button) {
        problems.push_back("the question has no such button");
        QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        return;
      }
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
    if (auto* save = qobject_cast<QFileDialog*>(top)) {
      auto* name_edit = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name_edit) {
        problems.push_back("the save dialog has no file name edit");
        QMetaObject::invokeMethod(save, "reject", Qt::QueuedConnection);
        return;
      }
      if (save != last_save_) {
        last_save_ = save;
        last_answer_.reset();
        FileDialogLook look{name_edit->text(), save->directory().absolutePath(), QDateTime::currentDateTime()};
        file_dialogs.push_back(look);
        if (on_file_dialog) on_file_dialog(look);
      } else if (last_answer_ == QMessageBox::No) {
        last_answer_.reset();
        if (after_no) after_no();
      } else if (last_answer_) {
        return;  // answered Yes: the dialog is on its way out
      }
      // Return in the name edit presses Save. Queued: the overwrite question it may raise
      // runs its own event loop, and this timer must keep ticking to answer it.
      return_pending_ = true;
      QPointer<QLineEdit> edit(name_edit);
      QTimer::singleShot(0, [this, edit] {
        return_pending_ = false;
        if (edit) QTest::keyClick(edit, Qt::Key_Return);
      });
    }
  }

  QTimer timer_;
  QElapsedTimer clock_;
  bool return_pending_ = false;
  QPointer<QWidget> last_form_;
  QPointer<QWidget> last_box_;
  QPointer<QWidget> last_save_;
  std::optional<QMessageBox::StandardButton> last_answer_;
};

class SaveFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::test::EnsureQApplication();
    // Engine errors then close themselves and show up on stderr instead of hanging the test.
    setenv("KX_AUTO_CLOSE_MESSAGES", "1", 1);
    if (const char* old = std::getenv("KX_OPEN_COMMAND")) old_open_command_ = old;
    const fs::path opener = dir_ / "opener.sh";
    kx::test::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + open_log_.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
    setenv("KX_OPEN_COMMAND", opener.c_str(), 1);

    window_.emplace(std::vector<std::u16string>{std::u16string(kToken) + u" john smith"}, kToken);
    ASSERT_TRUE(window_->launch_accepted());
    // The save dialog starts in DefaultPath when it is set.
    window_->commands().pdf_export1().filter().default_path = dir_.path().string();
    window_->ShowCentered();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
  }

  void TearDown() override {
    window_.reset();
    unsetenv("KX_AUTO_CLOSE_MESSAGES");
    if (old_open_command_) {
      setenv("KX_OPEN_COMMAND", old_open_command_->c_str(), 1);
    } else {
      unsetenv("KX_OPEN_COMMAND");
    }
  }

  // Clicks "Save Certificate as PDF File" and returns what the command wrote to stderr
  // (an engine error box leaves its text there).
  std::string ClickSave() {
    testing::internal::CaptureStderr();
    QTest::mouseClick(window_->save_pdf_button(), Qt::LeftButton);
    return testing::internal::GetCapturedStderr();
  }

  // The opener is detached: wait a few seconds for it to have logged `count` files.
  std::vector<std::string> WaitForOpened(size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 250; ++i) {
      if (fs::exists(open_log_)) lines = Lines(kx::test::ReadFile(open_log_));
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  }

  std::vector<std::string> PdfFilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().extension() == ".pdf") names.push_back(entry.path().filename().string());
    }
    return names;
  }

  static void ExpectReadableCertificate(const fs::path& pdf) {
    const kx::test::CommandResult check = RunCommand({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    const kx::test::CommandResult text = RunCommand({"pdftotext", pdf.string(), "-"});
    EXPECT_EQ(text.exit_code, 0) << text.out;
    EXPECT_THAT(text.out, HasSubstr("JOHN SMITH"));
  }

  static std::string Canonical(const fs::path& p) { return fs::weakly_canonical(p).string(); }

  kx::test::TempDir dir_;
  fs::path open_log_ = dir_ / "opened.log";
  std::optional<std::string> old_open_command_;
  std::optional<MainWindow> window_;
};

TEST_F(SaveFlowTest, SavesUnderTheProposedNameAndOpensTheFile) {
  DialogUser user;
  const QDateTime clicked = WholeSecond(QDateTime::currentDateTime());
  const std::string errors = ClickSave();
  EXPECT_THAT(errors, Not(HasSubstr("message box [")));
  EXPECT_TRUE(user.problems.empty()) << user.problems.front();

  ASSERT_EQ(user.form_captions.size(), 1u) << "the options form comes first, once";
  EXPECT_EQ(user.form_captions[0], QStringLiteral("Export to PDF"));
  EXPECT_TRUE(user.form_embedded_checked[0]) << "PDFExport1 is stored with embedded fonts";

  ASSERT_EQ(user.file_dialogs.size(), 1u) << "then the save dialog, once";
  const DialogUser::FileDialogLook& look = user.file_dialogs[0];
  EXPECT_EQ(Canonical(look.start_folder.toStdString()), Canonical(dir_.path()));
  const QDateTime stamp = StampOf(look.proposed);
  ASSERT_TRUE(stamp.isValid()) << look.proposed.toStdString();
  // The name is made when the command runs: between the click and the dialog.
  EXPECT_LE(clicked, stamp) << look.proposed.toStdString();
  EXPECT_LE(stamp, look.seen_at) << look.proposed.toStdString();
  EXPECT_TRUE(user.questions.empty()) << "nothing to replace, nothing to ask";

  const fs::path saved = dir_ / look.proposed.toStdString();
  ASSERT_TRUE(fs::exists(saved)) << saved;
  EXPECT_EQ(PdfFilesInFolder(), std::vector<std::string>{saved.filename().string()});
  ExpectReadableCertificate(saved);
  // After the export the component holds the full path the user chose.
  EXPECT_EQ(Canonical(window_->commands().pdf_export1().filter().file_name), Canonical(saved));

  const std::vector<std::string> opened = WaitForOpened(1);
  ASSERT_EQ(opened.size(), 1u) << "the finished file is opened once";
  EXPECT_EQ(Canonical(opened[0]), Canonical(saved));
}

// Two saves within one second propose the same name. The second save does not depend on the
// clock for that: when it proposes a different second, the first save's file is moved to the
// name it proposes while its dialog is up, which is the folder a same-second save finds.
TEST_F(SaveFlowTest, SavingAgainWithinTheSecondAsksBeforeReplacing) {
  DialogUser user;
  EXPECT_THAT(ClickSave(), Not(HasSubstr("message box [")));
  ASSERT_EQ(user.file_dialogs.size(), 1u);
  const QString first_name = user.file_dialogs[0].proposed;
  const fs::path first = dir_ / first_name.toStdString();
  ASSERT_TRUE(fs::exists(first));
  const std::string first_bytes = kx::test::ReadFile(first);

  fs::path second;
  bool same_second = false;
  bool untouched_after_no = false;
  user.on_file_dialog = [&](const DialogUser::FileDialogLook& look) {
    second = dir_ / look.proposed.toStdString();
    same_second = look.proposed == first_name;
    if (!same_second) fs::rename(first, second);
  };
  user.after_no = [&] { untouched_after_no = kx::test::ReadFile(second) == first_bytes; };
  // No first: the dialog stays up with the file untouched; then Yes replaces it.
  user.answers = {QMessageBox::No, QMessageBox::Yes};
  const std::string errors = ClickSave();
  EXPECT_THAT(errors, Not(HasSubstr("message box [")));
  EXPECT_TRUE(user.problems.empty()) << user.problems.front();
  std::cout << "the two saves fell into " << (same_second ? "the same second" : "different seconds") << "\n";

  ASSERT_EQ(user.form_captions.size(), 2u);
  ASSERT_EQ(user.file_dialogs.size(), 2u);
  EXPECT_TRUE(StampOf(user.file_dialogs[1].proposed).isValid()) << user.file_dialogs[1].proposed.toStdString();
  ASSERT_EQ(user.questions.size(), 2u) << "asked once per press of Save on the existing name";
  for (const QString& question : user.questions) {
    EXPECT_TRUE(question.contains(QString::fromStdString(second.filename().string()))) << question.toStdString();
  }
  EXPECT_TRUE(untouched_after_no) << "No keeps the existing file and the dialog";
  EXPECT_TRUE(user.answers.empty());

  ASSERT_TRUE(fs::exists(second));
  EXPECT_EQ(PdfFilesInFolder(), std::vector<std::string>{second.filename().string()});
  EXPECT_NE(kx::test::ReadFile(second), first_bytes) << "a new document with its own identifier";
  ExpectReadableCertificate(second);

  const std::vector<std::string> opened = WaitForOpened(2);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(Canonical(opened[0]), Canonical(first));
  EXPECT_EQ(Canonical(opened[1]), Canonical(second));
}

// The settings file's signing keys sign what the window saves: a relative identity file is
// taken from the settings file's folder, the reason from its key.
TEST_F(SaveFlowTest, SignsWithTheIdentityOfTheSettingsFile) {
  const fs::path config = dir_ / "config";
  const fs::path ids = config / "Kestrolux" / "ids";
  fs::create_directories(ids);
  const auto made = RunCommand({"bash", kx::test::Fixture("security/make_identities.sh").string(), ids.string()});
  ASSERT_EQ(made.exit_code, 0) << made.out;
  kx::test::WriteFile(config / "Kestrolux" / "certificate.ini",
                      "[General]\nsigning_identity=ids/ec.p12\nsigning_password_file=ids/password.txt\n"
                      "signing_reason=Course completed\n");
  const std::optional<std::string> old_config =
      std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const auto signing = kx::app::ReadSigningSettings();
  if (old_config) {
    setenv("XDG_CONFIG_HOME", old_config->c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  ASSERT_TRUE(signing.has_value());
  EXPECT_EQ(signing->identity_file, (config / "Kestrolux" / "ids" / "ec.p12").string());
  EXPECT_EQ(signing->password_file, (config / "Kestrolux" / "ids" / "password.txt").string());
  window_->commands().signing = signing;

  DialogUser user;
  const std::string errors = ClickSave();
  EXPECT_THAT(errors, Not(HasSubstr("message box [")));
  ASSERT_EQ(user.file_dialogs.size(), 1u);
  const fs::path saved = dir_ / user.file_dialogs[0].proposed.toStdString();
  ASSERT_TRUE(fs::exists(saved)) << saved;
  ExpectReadableCertificate(saved);
  const std::string pdfsig = RunCommand({"pdfsig", "-nssdir", "sql:" + (ids / "nss").string(), saved.string()}).out;
  EXPECT_THAT(pdfsig, HasSubstr("Signature is Valid."));
  EXPECT_THAT(pdfsig, HasSubstr("Certificate is Trusted."));
  EXPECT_THAT(kx::test::ReadFile(saved),
              HasSubstr("/Reason <FEFF0043006F007500720073006500200063006F006D0070006C0065007400650064>"));
}

// An identity that cannot sign stops the save before any dialog: a message box names the
// file and the reason, and nothing is written.
TEST_F(SaveFlowTest, AnIdentityThatCannotSignStopsTheSave) {
  const fs::path ids = dir_ / "ids";
  fs::create_directories(ids);
  const auto made = RunCommand({"bash", kx::test::Fixture("security/make_identities.sh").string(), ids.string()});
  ASSERT_EQ(made.exit_code, 0) << made.out;
  window_->commands().signing =
      kx::certificate::SigningSettings{(ids / "expired.p12").string(), (ids / "password.txt").string(), std::nullopt};

  DialogUser user;
  const std::string errors = ClickSave();
  EXPECT_THAT(errors, HasSubstr("message box [Error]: The signing identity '"));
  EXPECT_THAT(errors, HasSubstr("expired.p12' holds a certificate that expired on 2020-02-01"));
  EXPECT_TRUE(user.form_captions.empty()) << "no options form for a save that cannot sign";
  EXPECT_TRUE(PdfFilesInFolder().empty());
}

// The settings file's `template` key replaces the built-in certificate: a relative name
// is taken from the settings file's folder, the picture beside the template is found,
// and the name and date go where the template puts them.
class TemplateSettingTest : public SaveFlowTest {
 protected:
  // A window made while XDG_CONFIG_HOME points at a settings file with `ini` in it.
  void ReopenWith(const std::string& ini) {
    const fs::path config = dir_ / "config";
    fs::create_directories(config / "Kestrolux");
    kx::test::WriteFile(config / "Kestrolux" / "certificate.ini", "[General]\n" + ini);
    const std::optional<std::string> old_config =
        std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    window_.reset();
    testing::internal::CaptureStderr();
    window_.emplace(std::vector<std::u16string>{std::u16string(kToken) + u" john smith"}, kToken);
    opening_messages_ = testing::internal::GetCapturedStderr();
    if (old_config) {
      setenv("XDG_CONFIG_HOME", old_config->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    window_->commands().pdf_export1().filter().default_path = dir_.path().string();
    window_->ShowCentered();
  }

  fs::path TemplateFolder() {
    const fs::path folder = dir_ / "config" / "Kestrolux" / "design";
    fs::create_directories(folder);
    return folder;
  }

  std::string opening_messages_;
};

TEST_F(TemplateSettingTest, SavesTheCertificateOfTheOwnTemplate) {
  const fs::path examples = kx::test::Fixture("../../docs/examples");
  const fs::path folder = TemplateFolder();
  fs::copy_file(examples / "course-background.jpg", folder / "course-background.jpg");
  // The example without its data columns: the window fills the name and the date.
  kx::test::WriteFile(folder / "own.json", R"({"pages": [{
      "paper_width": 279.4, "paper_height": 215.9, "orientation": "landscape",
      "objects": [
        {"kind": "picture", "name": "Background", "width": 980, "height": 740,
         "picture": {"file": "course-background.jpg"}},
        {"kind": "memo", "name": "Greeting", "top": 200, "width": 900, "height": 40,
         "text": "Well done, {{name}}, on {{date}}"}]}]})");
  ReopenWith("template=design/own.json\n");
  EXPECT_TRUE(window_->save_pdf_button()->isEnabled()) << opening_messages_;
  EXPECT_THAT(opening_messages_, Not(HasSubstr("message box [")));

  DialogUser user;
  const std::string errors = ClickSave();
  EXPECT_THAT(errors, Not(HasSubstr("message box [")));
  ASSERT_EQ(user.file_dialogs.size(), 1u);
  const fs::path saved = dir_ / user.file_dialogs[0].proposed.toStdString();
  ASSERT_TRUE(fs::exists(saved)) << saved;
  const kx::test::CommandResult text = RunCommand({"pdftotext", saved.string(), "-"});
  EXPECT_THAT(text.out, HasSubstr("Well done, JOHN SMITH, on "));
  EXPECT_THAT(text.out, Not(HasSubstr("Granted")));
  const kx::test::CommandResult images = RunCommand({"pdfimages", "-list", saved.string()});
  EXPECT_THAT(images.out, HasSubstr("jpeg")) << "the picture beside the template";
}

TEST_F(TemplateSettingTest, ATemplateThatCannotBeUsedStopsBothCommands) {
  const fs::path folder = TemplateFolder();
  struct Case {
    std::string json, message;
  };
  for (const Case& c : {Case{R"({"pages": [{"objects": [{"kind": "memo", "text": "{{course}} for {{name}}"}]}]})",
                             "{{course}} in the text of an unnamed view on page 1 has no value here"},
                        Case{R"({"pages": [{"objects": [{"kind": "memo", "text": "Hello"}]}]})",
                             "shows the recipient's name nowhere"},
                        Case{R"({"pages": [)", "not valid JSON"}}) {
    kx::test::WriteFile(folder / "own.json", c.json);
    ReopenWith("template=design/own.json\n");
    EXPECT_THAT(opening_messages_, HasSubstr("The certificate template of the settings file cannot be used: "));
    EXPECT_THAT(opening_messages_, HasSubstr(c.message));
    EXPECT_FALSE(window_->print_button()->isEnabled());
    EXPECT_FALSE(window_->save_pdf_button()->isEnabled());
  }
}

}  // namespace
