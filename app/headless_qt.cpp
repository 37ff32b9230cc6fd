#include "app/headless_qt.h"

#include <QByteArray>
#include <QtGlobal>

#include "app/qt_messages.h"

namespace kx::app {

std::unique_ptr<QGuiApplication> MakeHeadlessQt(char* program_name) {
  // No window is ever shown; the painter only needs fonts and images.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  SilenceQtMessages();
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
