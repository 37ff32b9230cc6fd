// kestrolux-certificate: the certificate tool that Kestrolux starts from its "Print
// Certificate" option with one argument, "<launch token> <recipient name>".
//
// One copy runs per user; a second start brings the running copy's window to the front
// and ends. Every path ends with exit status 0.
//
// `kestrolux-certificate --version` (that one argument alone) prints the versions and ends
// without a window: no launch argument can look like it, as the token has no dashes.

#include <QApplication>
#include <QMessageBox>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/certificate_gui/main_window.h"
#include "app/certificate_gui/single_instance.h"
#include "app/launch/launch_argument.h"
#include "app/launch/launch_token.h"
#include "app/version/program_version.h"
#include "certificate/message_box.h"

namespace {

// Read before QApplication removes the options it knows (-reverse, -style X, ...): the
// launch argument must be the first argument as the user gave it.
std::vector<std::u16string> RawLaunchArguments(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]).toStdU16String());
  return arguments;
}

int Run(QApplication& app, const std::vector<std::u16string>& launch_arguments) {
  const QString caption = QString::fromStdU16String(kx::app::kMainCaption);
  // Decided before any window exists, so a second copy never shows one.
  kx::app::SingleInstanceGuard guard(caption);
  if (!guard.TryBecomeFirst()) return 0;

  kx::app::MainWindow window(launch_arguments, kx::app::LaunchToken());
  if (!window.launch_accepted()) return 0;
  QObject::connect(&guard, &kx::app::SingleInstanceGuard::activationRequested, &window,
                   &kx::app::MainWindow::BringToFront);
  window.ShowCentered();
  app.exec();
  return 0;
}

void ShowStartupFailure(const QString& text) {
  kx::certificate::ShowMessageBox(nullptr, QMessageBox::Critical, QString::fromStdU16String(kx::app::kMainCaption),
                                  text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << kx::app::ProgramVersionText("kestrolux-certificate") << std::flush;
    return 0;
  }
  const std::vector<std::u16string> launch_arguments = RawLaunchArguments(argc, argv);
  QApplication app(argc, argv);
  // Lets the desktop match the window to the installed menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.kestrolux.Certificate"));
  try {
    return Run(app, launch_arguments);
  } catch (const std::exception& e) {
    ShowStartupFailure(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowStartupFailure(QString());
  }
  return 0;
}
