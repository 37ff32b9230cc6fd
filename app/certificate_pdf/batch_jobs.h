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
  bool write = false;    // false: nothing to write (the result is already known)
  std::u16string name;
  std::string path;
  bool shortened = false;
  bool was_taken = false;  // written under a numbered name: a file of the name was there
  std::string error;       // with write false: why the line cannot be written
};

// Takes tasks from `next` (in this process, in order; nullopt at the end), has
// `write` run those to be written (in `jobs` worker processes, or here when
// `jobs` is 1), and hands every task with its error ("" when written) to `done`,
// in the order `next` gave them. A worker that dies fails its task with a message
// and is replaced.
void RunBatchJobs(int jobs, const std::function<std::optional<BatchTask>()>& next,
                  const std::function<std::string(const BatchTask&)>& write,
                  const std::function<void(const BatchTask&, const std::string& error)>& done);

}  // namespace kx::app
