#pragma once
// Removes the temporary files of exports in progress when SIGINT, SIGTERM or SIGHUP
// ends the process, then lets the signal end it as it would have.
//
// The handler only reads fixed, preallocated slots and calls unlink(), so it is
// async-signal-safe. The handlers are installed while at least one temporary file
// is registered, and only for signals whose disposition is the default one (a
// signal the caller ignores or handles itself is left alone).

#include <string>

namespace kx::pdf {

class TempFileGuard {
 public:
  // Registers `path` (longer paths than the slot holds, or more files in progress than
  // there are slots, stay unguarded).
  explicit TempFileGuard(const std::string& path);
  ~TempFileGuard();
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  bool guarded() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

}  // namespace kx::pdf
