#pragma once
// The command line needs Qt's platform layer only to paint text with QFont into a
// bitmap, which the certificate's own memos never ask for (they are written as
// PDF text). The platform plugin and Qt's font database are therefore set up on
// the first such painting, not at start-up.

namespace kx::app {

// Makes sure a QGuiApplication exists (the offscreen platform unless
// QT_QPA_PLATFORM says otherwise); it then lives until the process ends.
void EnsureQtGui();

}  // namespace kx::app
