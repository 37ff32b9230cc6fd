#pragma once
// Checks of refused writes run as a user without privileges: the current user, or
// "nobody" when the tests run as root (root may write anywhere, so as root such a check
// proves nothing). The check runs in a forked child that drops its privileges for good.

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace kx::test {

struct UnprivilegedUser {
  uid_t uid;
  gid_t gid;
};

// The user the checks run as: nobody and its group when root, else the current user.
inline UnprivilegedUser Unprivileged() {
  if (geteuid() != 0) return {geteuid(), getegid()};
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr) return {65534, 65534};
  return {pw->pw_uid, pw->pw_gid};
}

struct UnprivilegedResult {
  bool ran = false;  // false: the child could not become the user, or died
  std::string out;   // what the check returned
};

// Runs `check` in a child process as Unprivileged() and hands back what it returned.
// The child must not use gtest assertions: they would not reach this process.
inline UnprivilegedResult RunUnprivileged(const std::function<std::string()>& check) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const UnprivilegedUser user = Unprivileged();
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return {};
  }
  if (child == 0) {
    close(pipe_fds[0]);
    if (geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
          setresuid(user.uid, user.uid, user.uid) != 0) {
        _exit(126);
      }
    }
    if (geteuid() == 0 || getuid() == 0) _exit(126);
    const std::string out = check();
    for (size_t at = 0; at < out.size();) {
      const ssize_t n = write(pipe_fds[1], out.data() + at, out.size() - at);
      if (n <= 0) _exit(125);
      at += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  UnprivilegedResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// A program run as Unprivileged(): under root through setpriv (scripts/setup.sh installs
// it), else as it is.
inline std::vector<std::string> AsUnprivileged(std::vector<std::string> argv) {
  if (geteuid() == 0) {
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(Unprivileged().uid),
                               "--regid=" + std::to_string(Unprivileged().gid), "--clear-groups"});
  }
  return argv;
}

// The same as the start of a shell command line.
inline std::string UnprivilegedPrefix() {
  std::string prefix;
  for (const std::string& word : AsUnprivileged({})) prefix += word + " ";
  return prefix;
}

}  // namespace kx::test
