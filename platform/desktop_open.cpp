#include "platform/desktop_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace kx::platform {

void OpenWithDefaultProgram(const std::string& path) {
  const char* configured = std::getenv("KX_OPEN_COMMAND");
  const std::string program = configured != nullptr && *configured != '\0' ? configured : "xdg-open";
  // A leading dash would be read as an option; such a path is always relative.
  const std::string argument = !path.empty() && path.front() == '-' ? "./" + path : path;

  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
  try {
    // The viewer may run for hours; a detached waiter reaps the opener whenever it ends.
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // Without a thread the opener stays a zombie until we exit, which is harmless.
  }
}

}  // namespace kx::platform
