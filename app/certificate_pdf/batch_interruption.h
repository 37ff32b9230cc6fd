#pragma once
// SIGINT, SIGTERM and SIGHUP during a batch: the batch stops handing out names, lets the
// certificates in hand finish, reports what was done, and only then ends as the signal
// would have ended it. A second signal ends it at once.

namespace kx::app {

class BatchInterruption {
 public:
  // Installs the handlers for the signals whose disposition is the default one (a
  // signal the caller ignores stays ignored).
  BatchInterruption();
  ~BatchInterruption();
  BatchInterruption(const BatchInterruption&) = delete;
  BatchInterruption& operator=(const BatchInterruption&) = delete;

  // The signal that came, or 0.
  int signal() const;
  // Ends the process by the signal that came, with its default action.
  [[noreturn]] void EndBySignal() const;
};

}  // namespace kx::app
