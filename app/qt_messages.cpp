#include "app/qt_messages.h"

#include <QString>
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

}  // namespace kx::app
