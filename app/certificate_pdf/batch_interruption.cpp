/*
 * Records the arrival of SIGINT, SIGTERM or SIGHUP in one process-wide variable, so a batch can
 * notice it between certificates and later end by that same signal. The constructor installs a
 * handler only where the disposition is still the default, and saves the old action for the
 * destructor. The handler stores the signal and resets all three signals to default, so a second
 * one ends the process at once.
 */
#include "app/certificate_pdf/batch_interruption.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>

namespace kx::app {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written only by the handler. These globals are shared, so only one instance may be active at a
// time.
volatile sig_atomic_t g_signal = 0;
struct sigaction g_previous[std::size(kSignals)];
bool g_installed[std::size(kSignals)];

void Note(int signal_number) {
  g_signal = signal_number;
  // The next one is not waited for.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int s : kSignals) sigaction(s, &action, nullptr);
}

}  // namespace

BatchInterruption::BatchInterruption() {
  g_signal = 0;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    g_installed[i] = false;
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    // A caller's own handler, an ignored signal, or an SA_SIGINFO action is left untouched.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action {};
    action.sa_handler = Note;
    // sigfillset blocks every other signal while Note runs, so two handlers cannot interleave.
    sigfillset(&action.sa_mask);
    // No SA_RESTART: a wait for the workers returns, and the batch looks at the signal.
    if (sigaction(kSignals[i], &action, &g_previous[i]) == 0) g_installed[i] = true;
  }
}

BatchInterruption::~BatchInterruption() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (g_installed[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
  }
}

int BatchInterruption::signal() const { return g_signal; }

void BatchInterruption::EndBySignal() const {
  const int signal_number = g_signal;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // With the default action restored and the signal unblocked, raise terminates the process the
  // normal way, so a parent sees a death by that signal. _Exit with 128 + signal (130 for SIGINT)
  // follows only if raise returns.
  sigaction(signal_number, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
  std::_Exit(128 + signal_number);
}

}  // namespace kx::app
