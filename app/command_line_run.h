#pragma once
// How the command-line programs end: their exit statuses, and what a usage
// error or a failure prints.

#include <CLI/CLI.hpp>

#include <functional>
#include <stdexcept>

namespace kx::app {

inline constexpr int kExitFailed = 1;  // the message is on standard error
inline constexpr int kExitUsage = 2;

// A command line that asks for something that cannot be: exits with kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the command line, then returns what `run` returns. Help and version
// exit with 0, a usage error with kExitUsage; an exception from `run` prints
// "Error: <message>" and exits with kExitFailed (kExitUsage for a UsageError);
// a std::bad_alloc prints that memory ran out, never its bare name.
int ParseAndRun(CLI::App& app, int argc, char** argv, const std::function<int()>& run);

}  // namespace kx::app
