/*
 * Shows modal message boxes with only an OK button; when KX_AUTO_CLOSE_MESSAGES is 1, each box is
 * also echoed to stderr and closes itself.
 */
#include "certificate/message_box.h"

#include <QTimer>
#include <cstdio>

namespace kx::certificate {

// Unset or non-numeric values read as 0 and leave boxes open.
bool MessagesCloseThemselves() { return qEnvironmentVariableIntValue("KX_AUTO_CLOSE_MESSAGES") == 1; }

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  if (MessagesCloseThemselves()) {
    std::fprintf(stderr, "message box [%s]: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    // Flushed so the line appears before the box's event loop runs.
    std::fflush(stderr);
    // The zero-delay timer fires once exec() runs its loop and accepts the box; tied to the box,
    // it dies with it.
    QTimer::singleShot(0, &box, &QMessageBox::accept);
  }
  box.exec();
}

}  // namespace kx::certificate
