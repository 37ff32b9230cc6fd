#include "app/certificate_pdf/qt_gui_on_demand.h"

#include <QGuiApplication>

namespace kx::app {

void EnsureQtGui() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "kestrolux-certificate-pdf";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's objects may be in use until the very end.
  static auto* app = new QGuiApplication(argc, argv);
  (void)app;
}

}  // namespace kx::app
