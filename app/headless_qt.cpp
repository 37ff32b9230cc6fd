#include "app/headless_qt.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>

namespace kx::app {

namespace {

void DropQtChatter(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Only what ends the program is worth the user's reading.
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

void SilenceQtMessages() { qInstallMessageHandler(&DropQtChatter); }

std::unique_ptr<QGuiApplication> MakeHeadlessQt(char* program_name) {
  // No window is ever shown; the painter only needs fonts and images.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(&DropQtChatter);
  static int argc = 1;
  static char* argv[] = {program_name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace kx::app
