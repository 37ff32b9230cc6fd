#pragma once
// The batch on several cores and several machines: the names file's lines are
// planned in order in this process (which line is written, under which file
// name), written by worker processes, and reported again in the file's order.
// Worker processes rather than threads: the font and shaping caches behind an
// export belong to one document writer at a time, and a process that dies takes
// only its own certificate with it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kx::app {

// --shard K/N: this run takes the lines whose number (counted from 1) modulo N is K.
struct Shard {
  int index = 0;  // K
  int count = 1;  // N
  bool Takes(std::size_t line_number) const { return line_number % static_cast<std::size_t>(count) == std::size_t(index); }
};
// "K/N" with 0 <= K < N; nullopt (and the reason in `error`) otherwise.
std::optional<Shard> ParseShard(std::string_view text, std::string* error);

// The cores this process may run on.
int AvailableCores();

// One line of the names file as planned.
struct BatchTask {
  std::size_t line = 0;  // from 0
  std::size_t row = 0;   // the source's row: what the worker fills the certificate with
  bool write = false;    // false: nothing to write (the result is already known)
  std::u16string name;
  std::string path;       // the file planned for it: the output folder and a file name
  std::string base_name;  // the file name without a number, from which other names are made
  bool shortened = false;
  bool existing = false;  // with write false: the planned file is there and left alone
};

// What became of a task that was written.
struct BatchOutcome {
  std::string error;  // "" when written
  std::string path;   // the file it was written to
};

// Takes tasks from `next` (in this process, in order; nullopt at the end), has
// `write` run those to be written (in `jobs` worker processes, or here when
// `jobs` is 1), and hands every task with its outcome to `done`, in the order
// `next` gave them. A worker that dies fails its task with a message and is
// replaced. The workers ignore SIGINT, SIGTERM and SIGHUP: a signal to the whole
// group lets each finish the certificate in hand, while this process stops
// handing out more (its `next` says when).
void RunBatchJobs(int jobs, const std::function<std::optional<BatchTask>()>& next,
                  const std::function<BatchOutcome(const BatchTask&)>& write,
                  const std::function<void(const BatchTask&, const BatchOutcome&)>& done);

}  // namespace kx::app
