#include "app/command_line_run.h"

#include <exception>
#include <iostream>
#include <new>

namespace kx::app {

int ParseAndRun(CLI::App& app, int argc, char** argv, const std::function<int()>& run) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kExitUsage;
  }

  try {
    return run();
  } catch (const UsageError& e) {
    std::cerr << "Error: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    // The steps that can tell what ran out say so themselves; this is what is left.
    std::cerr << "Error: Not enough memory to run (the system refused an allocation; see ulimit -v)\n";
    return kExitFailed;
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << "\n";
    return kExitFailed;
  }
}

}  // namespace kx::app
