/*
 * Keeps temporary file paths in a fixed table of eight slots that a signal handler can read
 * without allocating. While any path is registered, it catches SIGINT, SIGTERM and SIGHUP to
 * unlink the registered files. The constructor claims a free slot under the mutex, and the first
 * guard installs the handlers. The destructor frees its slot, and the last guard puts the previous
 * handlers back.
 */
#include "pdf/temp_file_guard.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace kx::pdf {

namespace {

constexpr int kSlots = 8;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Slot {
  char path[PATH_MAX];
  volatile sig_atomic_t used;
};

Slot g_slots[kSlots];
struct sigaction g_previous[std::size(kSignals)];
bool g_installed[std::size(kSignals)];
int g_guarded = 0;
std::mutex g_mutex;

void RemoveTemporaryFiles(int signal_number) {
  for (Slot& slot : g_slots) {
    if (slot.used) unlink(slot.path);
  }
  // Let the signal do what it would have done without us: end the process.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  // The full sa_mask blocks this signal while the handler runs. The raised signal stays pending
  // until the handler returns, then ends the process under the default action.
  raise(signal_number);
}

void InstallHandlers() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    g_installed[i] = false;
    // A signal that is already ignored or handled is skipped and keeps g_installed false, so
    // RestoreHandlers leaves it alone.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFiles;
    sigfillset(&action.sa_mask);  // no second signal interrupts the clean-up
    action.sa_flags = SA_RESETHAND;
    if (sigaction(kSignals[i], &action, &g_previous[i]) == 0) g_installed[i] = true;
  }
}

void RestoreHandlers() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (g_installed[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

}  // namespace

TempFileGuard::TempFileGuard(const std::string& path) {
  // The path and its terminating zero must fit in PATH_MAX bytes. A longer path, like a full
  // table, leaves slot_ at -1.
  if (path.size() >= PATH_MAX) return;
  std::lock_guard lock(g_mutex);
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    // The fence orders the path copy before used is set, so the handler never unlinks a
    // half-written path.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_slots[i].used = 1;
    slot_ = i;
    // g_guarded counts live guards: the handlers go in with the first guard and come out with the
    // last.
    if (g_guarded++ == 0) InstallHandlers();
    return;
  }
}

TempFileGuard::~TempFileGuard() {
  if (slot_ < 0) return;
  std::lock_guard lock(g_mutex);
  g_slots[slot_].used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (--g_guarded == 0) RestoreHandlers();
}

}  // namespace kx::pdf
