/*
 * Runs a batch of certificate writes, either in this process or spread over forked worker
 * processes, and reports each result in the order next() produced the tasks. The parent sends each
 * task to an idle worker over that worker's task pipe as a binary record, then polls the result
 * pipes. Each result carries its sequence number, so the finished map holds early results until
 * every earlier one has gone through done(). A worker that dies or answers out of step is
 * replaced, and its task is reported as failed. Closing a worker's task pipe tells it to exit.
 */
#include "app/certificate_pdf/batch_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <utility>
#include <vector>


namespace kx::app {

namespace {

// ---- records on the pipes: fixed-size integers and length-prefixed strings ----

bool WriteAll(int fd, const char* data, std::size_t size) {
  // Loops over short writes and retries on EINTR. Zero or any other error means failure, such as
  // EPIPE from a worker that is gone, since NoSigpipe ignores SIGPIPE meanwhile.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Returns false at end of file. That is how a worker learns there is no more work, and how the
// parent learns a worker died.
bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Raw bytes in host order; both ends are the same program on the same machine after fork.
template <typename T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void PutBytes(std::string& out, const void* data, std::size_t size) {
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(size));
  out.append(static_cast<const char*>(data), size);
}

template <typename T>
bool Get(int fd, T& value) {
  return ReadAll(fd, reinterpret_cast<char*>(&value), sizeof value);
}
bool GetBytes(int fd, std::string& out) {
  std::uint32_t size = 0;
  if (!Get(fd, size)) return false;
  // The length comes from the pipe as is; out is sized first so the read can fill it in place.
  out.resize(size);
  return ReadAll(fd, out.data(), size);
}

// busy marks a task that was sent and not yet answered. sequence and task keep that task, so a
// dead worker's failure can still be reported under its number.
struct Worker {
  pid_t pid = -1;
  int tasks = -1;    // we write tasks here
  int results = -1;  // and read results here
  bool busy = false;
  std::uint64_t sequence = 0;
  BatchTask task;
};

// Turns any exception from write into an outcome that carries the message and the task's path, so
// a bad certificate stops neither a worker nor the single-process loop.
BatchOutcome WriteCaught(const std::function<BatchOutcome(const BatchTask&)>& write, const BatchTask& task) {
  try {
    return write(task);
  } catch (const std::exception& e) {
    return BatchOutcome{e.what(), task.path};
  } catch (...) {
    return BatchOutcome{"the certificate could not be written", task.path};
  }
}

// The field order must match Send exactly: sequence, line, row, name as UTF-16 bytes, path, base
// name, then the shortened flag.
[[noreturn]] void WorkerMain(int tasks, int results, const std::function<BatchOutcome(const BatchTask&)>& write) {
  for (;;) {
    std::uint64_t sequence = 0, line = 0, row = 0;
    std::uint8_t shortened = 0;
    std::string name;
    BatchTask task;
    if (!Get(tasks, sequence) || !Get(tasks, line) || !Get(tasks, row) || !GetBytes(tasks, name) || !GetBytes(tasks, task.path) ||
        !GetBytes(tasks, task.base_name) || !Get(tasks, shortened)) {
      _exit(0);  // no more work (or no parent): never run the parent's exit handlers
    }
    task.line = static_cast<std::size_t>(line);
    task.row = static_cast<std::size_t>(row);
    // Send is only called for tasks that need writing, so the flag is set here rather than
    // carried.
    task.write = true;
    // The name travelled as raw char16_t bytes, so size / 2 gives the unit count; 10 bytes give 5
    // units.
    task.name = std::u16string(reinterpret_cast<const char16_t*>(name.data()), name.size() / 2);
    task.shortened = shortened != 0;
    const BatchOutcome outcome = WriteCaught(write, task);
    std::string record;
    Put(record, sequence);
    PutBytes(record, outcome.error.data(), outcome.error.size());
    PutBytes(record, outcome.path.data(), outcome.path.size());
    // A parent that no longer reads ends the worker with status 1.
    if (!WriteAll(results, record.data(), record.size())) _exit(1);
  }
}

void CloseWorker(Worker& w) {
  if (w.tasks >= 0) close(w.tasks);
  if (w.results >= 0) close(w.results);
  w.tasks = w.results = -1;
}

// others are the workers already running. The fork inherits their pipe ends, and the child must
// close them.
std::optional<Worker> Spawn(const std::function<BatchOutcome(const BatchTask&)>& write,
                            const std::vector<Worker>& others) {
  int tasks[2], results[2];
  // O_CLOEXEC keeps these pipes from leaking into any program started through exec.
  if (pipe2(tasks, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(results, O_CLOEXEC) != 0) {
    close(tasks[0]);
    close(tasks[1]);
    return std::nullopt;
  }
  // Nothing buffered may be written twice.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(tasks[1]);
    close(results[0]);
    // The other workers' pipe ends stay with the parent only, so that each
    // worker sees the end of its own task pipe.
    for (const Worker& w : others) {
      if (w.tasks >= 0) close(w.tasks);
      if (w.results >= 0) close(w.results);
    }
    // A signal to the group ends the batch through the parent, which stops handing
    // out names; the certificate in hand is finished, so none is lost half-written.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &ignore, nullptr);
    // WorkerMain never returns, so the child never reaches the parent's code below.
    WorkerMain(tasks[0], results[1], write);
  }
  // The parent keeps only the task write end and the result read end; closing the others lets each
  // side see end of file.
  close(tasks[0]);
  close(results[1]);
  if (pid < 0) {
    close(tasks[1]);
    close(results[0]);
    return std::nullopt;
  }
  Worker w;
  w.pid = pid;
  w.tasks = tasks[1];
  w.results = results[0];
  return w;
}

// A worker is marked busy with this task only after a complete write; a failed write leaves it
// idle for the caller to replace.
bool Send(Worker& w, std::uint64_t sequence, const BatchTask& task) {
  std::string record;
  Put(record, sequence);
  Put<std::uint64_t>(record, task.line);
  Put<std::uint64_t>(record, task.row);
  PutBytes(record, task.name.data(), task.name.size() * sizeof(char16_t));
  PutBytes(record, task.path.data(), task.path.size());
  PutBytes(record, task.base_name.data(), task.base_name.size());
  Put<std::uint8_t>(record, task.shortened ? 1 : 0);
  if (!WriteAll(w.tasks, record.data(), record.size())) return false;
  w.busy = true;
  w.sequence = sequence;
  w.task = task;
  return true;
}

// Blocks to reap the worker so no zombie remains. A normal exit or a failed wait gives the general
// message.
std::string HowItEnded(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFSIGNALED(status)) {
    return "the worker process ended on signal " + std::to_string(WTERMSIG(status));
  }
  return "the worker process ended unexpectedly";
}

// Ignores SIGPIPE while workers may go away under our writes.
class NoSigpipe {
 public:
  // The destructor restores the old action when RunBatchJobs returns.
  NoSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~NoSigpipe() { sigaction(SIGPIPE, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

}  // namespace

// "1/4" gives index 1 of count 4. "4/4", "-1/4", "1/0", "1/", "+1/4" and "1/4x" are refused,
// because from_chars must consume each whole part and the range checks must hold.
std::optional<Shard> ParseShard(std::string_view text, std::string* error) {
  const auto slash = text.find('/');
  Shard shard;
  auto number = [](std::string_view part, int& value) {
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    return !part.empty() && ec == std::errc() && end == part.data() + part.size();
  };
  if (slash == std::string_view::npos || !number(text.substr(0, slash), shard.index) ||
      !number(text.substr(slash + 1), shard.count) || shard.count < 1 || shard.index < 0 ||
      shard.index >= shard.count) {
    // The command line puts "--shard: " before it.
    if (error) *error = "takes K/N with 0 <= K < N (for example 0/4), not '" + std::string(text) + "'";
    return std::nullopt;
  }
  return shard;
}

// Counts the CPUs this process may run on, which can be fewer than those online. It falls back to
// the online count, and then to 1.
int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

// Returns once next() yields nothing and every handed-out task has been reported. done runs only
// in the parent, one task at a time, in sequence order.
void RunBatchJobs(int jobs, const std::function<std::optional<BatchTask>()>& next,
                  const std::function<BatchOutcome(const BatchTask&)>& write,
                  const std::function<void(const BatchTask&, const BatchOutcome&)>& done) {
  std::vector<Worker> workers;
  NoSigpipe no_sigpipe;
  // A jobs value of 1 or less spawns no workers; a failed Spawn just leaves fewer workers.
  for (int j = 0; j < jobs && jobs > 1; ++j) {
    if (auto w = Spawn(write, workers)) workers.push_back(*w);
  }
  if (workers.empty()) {  // one job, or no process could be started
    while (auto task = next()) done(*task, task->write ? WriteCaught(write, *task) : BatchOutcome{});
    return;
  }

  // Results that came before an earlier one wait here; with tasks handed out
  // one at a time they are few, whatever the length of the file.
  std::map<std::uint64_t, std::pair<BatchTask, BatchOutcome>> finished;
  std::uint64_t handed_out = 0, reported = 0;
  bool more = true;
  auto report = [&] {
    // Reports from the reported number upward while the next number is present. With 0 and 2
    // finished, only 0 goes out, and 2 waits for 1.
    for (auto it = finished.find(reported); it != finished.end(); it = finished.find(reported)) {
      done(it->second.first, it->second.second);
      finished.erase(it);
      ++reported;
    }
  };
  // Closing first lets the old worker, if still alive, see end of file. A failed spawn leaves w
  // with pid -1, so the next hand_out tries again.
  auto replace = [&](Worker& w) {
    CloseWorker(w);
    w = Worker{};
    if (auto fresh = Spawn(write, workers)) w = *fresh;
  };
  // Gives w the next task that needs writing. Tasks that need no writing are finished on the spot
  // and the loop moves on.
  auto hand_out = [&](Worker& w) {
    while (more) {
      std::optional<BatchTask> task = next();
      if (!task) {
        more = false;
        break;
      }
      // Every task takes a sequence number, written or not, so the report order matches the order
      // next() produced them.
      const std::uint64_t sequence = handed_out++;
      if (!task->write) {
        finished.emplace(sequence, std::make_pair(std::move(*task), BatchOutcome{}));
        report();
        continue;
      }
      // A worker that cannot take the task is killed, reaped and replaced once. If the fresh
      // worker fails too, the task is reported as failed and the same slot tries the next task.
      if (w.pid < 0 || !Send(w, sequence, *task)) {
        if (w.pid >= 0) {
          kill(w.pid, SIGKILL);
          waitpid(w.pid, nullptr, 0);
        }
        replace(w);
        if (w.pid < 0 || !Send(w, sequence, *task)) {
          BatchOutcome failed{"no worker process could be started", task->path};
          finished.emplace(sequence, std::make_pair(std::move(*task), std::move(failed)));
          report();
          continue;
        }
      }
      return;
    }
  };

  for (Worker& w : workers) hand_out(w);
  for (;;) {
    std::vector<pollfd> waiting;
    std::vector<Worker*> owners;
    for (Worker& w : workers) {
      // Only busy workers are polled; when none is busy, every task has been handed out and
      // answered.
      if (!w.busy) continue;
      waiting.push_back(pollfd{w.results, POLLIN, 0});
      owners.push_back(&w);
    }
    if (waiting.empty()) break;
    // Waits without a time limit; a signal interrupting poll just leads to another poll.
    if (poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t k = 0; k < waiting.size(); ++k) {
      // POLLHUP or POLLERR count as well; the read below then fails and the worker is treated as
      // dead.
      if (waiting[k].revents == 0) continue;
      Worker& w = *owners[k];
      std::uint64_t sequence = 0;
      BatchOutcome outcome;
      // The sequence check catches an answer that is out of step with the task the worker was
      // given.
      if (Get(w.results, sequence) && GetBytes(w.results, outcome.error) && GetBytes(w.results, outcome.path) &&
          sequence == w.sequence) {
        w.busy = false;
        finished.emplace(sequence, std::make_pair(std::move(w.task), std::move(outcome)));
      } else {
        // The failed task keeps its own sequence number, so the ordering is kept.
        BatchOutcome died{HowItEnded(w.pid), w.task.path};
        finished.emplace(w.sequence, std::make_pair(std::move(w.task), std::move(died)));
        replace(w);
      }
      report();
      // The freed or replaced worker gets the next task at once.
      hand_out(w);
    }
  }
  // Once no worker is busy, every number below handed_out is either reported or in finished, so
  // this empties the map.
  report();
  for (Worker& w : workers) {
    CloseWorker(w);  // the end of its task pipe: the worker exits
    // Reaps each worker after its task pipe is closed; a slot left empty by a failed spawn has pid
    // -1 and is skipped.
    if (w.pid >= 0) waitpid(w.pid, nullptr, 0);
  }
}

}  // namespace kx::app
