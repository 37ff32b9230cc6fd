#pragma once
// Message boxes of the tool. With KX_AUTO_CLOSE_MESSAGES=1 in the environment (for
// tests only) each box is shown, its caption and text are written to standard error,
// and it closes itself at once.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace kx::certificate {

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text);

// True when message boxes close themselves (tests).
bool MessagesCloseThemselves();

}  // namespace kx::certificate
