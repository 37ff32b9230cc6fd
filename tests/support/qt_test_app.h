#pragma once
// One QApplication for the widget tests of a test program (offscreen unless a platform is set).

#include <QApplication>
#include <cstdlib>

namespace kx::test {

inline QApplication& EnsureQApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "kx-widget-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace kx::test
