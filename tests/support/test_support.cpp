/*
 * Implements the shared test helpers: file reading and writing that report trouble through gtest,
 * a randomly named scratch folder, a library-name parser for LD_DEBUG output, and a process
 * runner. RunCommand starts a program with posix_spawnp, feeds its stdin, and gathers stdout and
 * stderr through one pipe. HavePythonModule is built on HaveProgram and RunCommand. ReadFifo
 * drains a FIFO, and Hex16 formats text for messages.
 */
#include "tests/support/test_support.h"

#include <cstdio>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

// posix_spawnp is given this process's current environment, so variables a test has set reach the
// child.
extern char** environ;

namespace kx::test {

std::filesystem::path Fixture(const std::string& relative) {
  return std::filesystem::path(KX_FIXTURES_DIR) / relative;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // EXPECT rather than ASSERT lets the test go on; the caller then gets an empty string.
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // An ASSERT in a void helper returns only from WriteFile, so the calling test keeps running.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name is already taken, so a new random name is tried;
  // other errors throw.
  for (;;) {
    path_ = base / ("kx-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> LoadedLibraries(const std::string& ld_debug_output) {
  const std::string& out = ld_debug_output;
  std::vector<std::string> files;
  // For "file=libQt6Core.so.6 [0]", the name starts 5 characters after "file=" and runs to the
  // next space or newline, giving "libQt6Core.so.6".
  for (std::size_t at = out.find("file="); at != std::string::npos; at = out.find("file=", at + 1)) {
    const std::string file = out.substr(at + 5, out.find_first_of(" \n", at) - at - 5);
    files.push_back(std::filesystem::path(file).filename().string());
  }
  return files;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& stdin_text) {
  CommandResult result;
  int out_pipe[2];
  int in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads stdin from in_pipe and writes stdout and stderr into the same pipe, so their
  // output interleaves in one string.
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the write end, or read below would never see end of file.
  close(out_pipe[1]);
  close(in_pipe[0]);
  if (rc != 0) {
    close(out_pipe[0]);
    close(in_pipe[1]);
    // exit_code stays -1 when the program cannot be started.
    result.out = "cannot start " + argv[0];
    return result;
  }
  if (!stdin_text.empty()) {
    ssize_t ignored = write(in_pipe[1], stdin_text.data(), stdin_text.size());
    (void)ignored;
  }
  // Closing the write end gives the child end of file on its stdin.
  close(in_pipe[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool HavePythonModule(const std::string& module) {
  // Checking PATH first means a missing python3 gives false, not a failed spawn.
  return HaveProgram("python3") && RunCommand({"python3", "-c", "import " + module}).exit_code == 0;
}

std::string ReadFifo(const std::filesystem::path& fifo) {
  std::string received;
  // O_NONBLOCK lets open return at once, even before any writer has opened the FIFO.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return received;
  char buffer[65536];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 60000) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      received.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EAGAIN) {
      break;
    }
  }
  close(fd);
  return received;
}

std::set<std::string> Listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string Hex16(std::u16string_view text) {
  std::string out;
  char unit[8];
  for (char16_t c : text) {
    // For example, U+20AC gives "20AC " with a trailing space; eight bytes hold the four digits,
    // the space and the terminator.
    std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

}  // namespace kx::test
