#pragma once
// A command line prints only its own messages on standard error: Qt's debug,
// info and warning chatter is dropped, what ends the program is kept.

namespace kx::app {

void SilenceQtMessages();

}  // namespace kx::app
