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

void EnsureHeadlessQt(const char* program_name) {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static QByteArray name(program_name);
  static char* argv[] = {name.data(), nullptr};
  // Never destroyed: Qt's objects may be in use until the very end.
  static auto* app = new QGuiApplication(argc, argv);
  (void)app;
}

}  // namespace kx::app
