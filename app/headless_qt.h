#pragma once
// Qt for the command-line programs: painting and fonts without a display, and
// without Qt's own chatter on standard error (a command line prints only its own
// messages there).

#include <QGuiApplication>
#include <memory>

#include "app/qt_messages.h"

namespace kx::app {

// Chooses the offscreen platform unless QT_QPA_PLATFORM says otherwise, silences
// Qt's debug, info and warning messages, and makes the application object.
std::unique_ptr<QGuiApplication> MakeHeadlessQt(char* program_name);

// For a program that needs Qt's platform layer only to paint text with QFont
// into a bitmap: makes the application object as MakeHeadlessQt does on the
// first call, then keeps it until the process ends.
void EnsureHeadlessQt(const char* program_name);

}  // namespace kx::app
