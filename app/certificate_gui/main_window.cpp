/*
 * Builds the tool's one fixed-size window and connects its three buttons to the certificate
 * commands. The constructor works in a set order. It creates the controls, then loads the optional
 * template from the settings. Next it builds the commands object around that template and applies
 * the signing and encryption settings. Last it runs the launch check that sets launch_accepted()
 * and the recipient name. Each button click goes through RunCommand, which turns an exception into
 * a critical message box so the window stays open. ShowCentered and BringToFront are called from
 * the start-up code and from the single-instance guard's signal.
 */
#include "app/certificate_gui/main_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <exception>
#include <optional>
#include <string>

#include "app/certificate_gui/security_settings.h"
#include "app/certificate_gui/template_setting.h"
#include "app/launch/launch_argument.h"
#include "certificate/certificate_commands.h"
#include "certificate/message_box.h"
#include "report/render/enter_presses_buttons.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-level helper; it
// makes the ":/app/..." icon path in the constructor resolvable.
static void InitAppResources() { Q_INIT_RESOURCE(certificate_gui); }

namespace kx::app {

QFont MainWindowFont() {
  const QString tahoma = QStringLiteral("Tahoma");
  // Tahoma when the font database lists it, otherwise the desktop's general font. The same
  // families() test is repeated below so that only the fallback gets a sans-serif style hint.
  QFont font = QFontDatabase::families().contains(tahoma) ? QFont(tahoma)
                                                          : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (!QFontDatabase::families().contains(tahoma)) font.setStyleHint(QFont::SansSerif);
  // Size, weight and slant are forced so that both branches end as a plain 8 pt font, whatever the
  // system font's own settings were.
  font.setPointSize(8);
  font.setBold(false);
  font.setItalic(false);
  return font;
}

MainWindow::MainWindow(const std::vector<std::u16string>& arguments, std::u16string_view launch_token,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  // Must come before setWindowIcon, which reads from the compiled-in resource.
  InitAppResources();
  setWindowTitle(QString::fromStdU16String(kMainCaption));
  setWindowIcon(QIcon(QStringLiteral(":/app/certificate_icon.png")));
  setFont(MainWindowFont());
  // 247 x 173. CreateControls places every widget at absolute pixels inside this area; the status
  // bar ends at y 154 + 19 = 173.
  setFixedSize(kClientWidth, kClientHeight);
  CreateControls();
  report::render::LetEnterPressFocusedButtons(this);
  // A template the settings name but that cannot be used stops both commands: the
  // built-in certificate in its place would be issued in the organisation's name.
  std::optional<certificate::CertificateTemplate> own_template;
  std::string template_problem;
  // With no template setting, own_template stays empty and the commands use their built-in
  // certificate. A load that throws also leaves it empty, but records the message so the buttons
  // get disabled further down.
  if (const std::optional<std::string> path = ReadTemplateSetting()) {
    try {
      own_template = LoadTemplateSetting(*path);
    } catch (const std::exception& e) {
      template_problem = e.what();
    }
  }
  // own_template is moved in; this constructor does not use it afterwards.
  commands_ = std::make_unique<certificate::CertificateCommands>(this, std::move(own_template));
  commands_->signing = ReadSigningSettings();
  // Only a recognised cipher overrides the export's encryption; an absent or unknown setting
  // leaves the export's own value.
  if (const auto encryption = ReadEncryptionSetting()) commands_->pdf_export1().settings().encryption = *encryption;

  const LaunchCheck check = CheckLaunchArguments(arguments, launch_token);
  launch_accepted_ = check.accepted;
  recipient_name_ = check.recipient_name;
  // A rejected launch still goes on to the template check below, so both message boxes can appear.
  if (!launch_accepted_) {
    certificate::ShowMessageBox(this, QMessageBox::Information,
                                QString::fromStdU16String(kNotStartedByKestroluxCaption),
                                QString::fromStdU16String(kNotStartedByKestroluxText));
  }
  // Both commands are disabled rather than falling back to the built-in template; Exit stays
  // usable.
  if (!template_problem.empty()) {
    print_button_->setEnabled(false);
    save_pdf_button_->setEnabled(false);
    certificate::ShowMessageBox(this, QMessageBox::Critical, windowTitle(), QString::fromStdString(template_problem));
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls() {
  print_button_ = new QPushButton(QStringLiteral("Print Certificate"), this);
  print_button_->setObjectName(QStringLiteral("Button1"));
  // The buttons stack at x 24: Print at y 20, Save at y 64 (20 + 30 + a 14 pixel gap). Exit is
  // narrower and ends at 112 + 113 = 225 = 24 + 201, flush with the others' right edge.
  print_button_->setGeometry(24, 20, 201, 30);
  connect(print_button_, &QPushButton::clicked, this, &MainWindow::PrintCertificateClick);

  save_pdf_button_ = new QPushButton(QStringLiteral("Save Certificate as PDF File"), this);
  save_pdf_button_->setObjectName(QStringLiteral("Button2"));
  save_pdf_button_->setGeometry(24, 64, 201, 30);
  connect(save_pdf_button_, &QPushButton::clicked, this, &MainWindow::SaveCertificateClick);

  exit_button_ = new QPushButton(QStringLiteral("Exit"), this);
  exit_button_->setObjectName(QStringLiteral("BitBtn1"));
  exit_button_->setGeometry(112, 112, 113, 25);
  exit_button_->setToolTip(QStringLiteral("Close"));
  connect(exit_button_, &QPushButton::clicked, this, &MainWindow::ExitClick);

  // Tab order runs Print, Save, Exit, matching the vertical layout.
  setTabOrder(print_button_, save_pdf_button_);
  setTabOrder(save_pdf_button_, exit_button_);
  print_button_->setFocus();

  // Placed by hand on the bottom 19 pixels, since a plain QWidget has no status bar slot. The size
  // grip is off because the window cannot be resized.
  status_bar_ = new QStatusBar(this);
  status_bar_->setObjectName(QStringLiteral("StatusBar1"));
  status_bar_->setSizeGripEnabled(false);
  status_bar_->setGeometry(0, 154, 247, 19);
  status_panel_ = new QLabel(QStringLiteral("Talvorin Solutions LLC"), status_bar_);
  status_panel_->setMinimumWidth(50);
  // Stretch 1 lets the label take the whole width of the bar.
  status_bar_->addWidget(status_panel_, 1);
}

// Only std::exception is turned into a message; its what() text is read as UTF-8.
template <typename Command>
void MainWindow::RunCommand(Command command) {
  try {
    command();
  } catch (const std::exception& e) {
    certificate::ShowMessageBox(this, QMessageBox::Critical, windowTitle(), QString::fromUtf8(e.what()));
  }
}

void MainWindow::PrintCertificateClick() {
  // Reads recipient_name_ at click time, so every print uses the name the launch check accepted.
  RunCommand([this] { commands_->PrintCertificate(recipient_name_); });
}

void MainWindow::SaveCertificateClick() {
  RunCommand([this] { commands_->SaveCertificateAsPdf(recipient_name_); });
}

// With the default quit-on-last-window rule, closing this only window ends app.exec() in the
// start-up code.
void MainWindow::ExitClick() { close(); }

void MainWindow::ShowCentered() {
  // Falls back to the primary screen while the hidden window has none yet; with no screen at all,
  // the window is shown wherever it is.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect available = screen->availableGeometry();
    // For example, an available area of 1920 x 1040 at the origin has centre (959, 519). Minus
    // (123, 86) that gives the top-left (836, 433).
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
  show();
}

void MainWindow::BringToFront() {
  // showNormal restores a minimised window, where show alone would leave it minimised. raise and
  // activateWindow then ask for it to be on top and focused.
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
}

}  // namespace kx::app
