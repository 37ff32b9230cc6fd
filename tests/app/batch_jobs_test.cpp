// The batch on several processes and machines: --jobs and --shard, and the
// worker loop beneath them with a stand-in writer.

#include "app/certificate_pdf/batch_jobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

// ---- --shard K/N ----------------------------------------------------------------

struct ShardCase {
  // The text handed to ParseShard.
  const char* text;
  // Whether ParseShard must accept the text; index and count are checked only then.
  bool valid;
  int index, count;
};

class ShardParseTest : public ::testing::TestWithParam<ShardCase> {};

// A refused text leaves an error that names the K/N form. The cases show that the index must be
// below the count ("4/4" is refused) and the count above zero. No sign or leading blank is
// allowed, and there must be exactly one slash.
TEST_P(ShardParseTest, TakesKOverN) {
  const ShardCase& c = GetParam();
  std::string error;
  const auto shard = ParseShard(c.text, &error);
  ASSERT_EQ(shard.has_value(), c.valid) << c.text;
  if (shard) {
    EXPECT_EQ(shard->index, c.index);
    EXPECT_EQ(shard->count, c.count);
  } else {
    EXPECT_THAT(error, HasSubstr("K/N"));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ShardParseTest,
                         ::testing::Values(ShardCase{"0/1", true, 0, 1}, ShardCase{"3/4", true, 3, 4},
                                           ShardCase{"0/1000", true, 0, 1000}, ShardCase{"4/4", false, 0, 0},
                                           ShardCase{"-1/2", false, 0, 0}, ShardCase{"1/0", false, 0, 0},
                                           ShardCase{"a/b", false, 0, 0}, ShardCase{"1", false, 0, 0},
                                           ShardCase{"1/2/3", false, 0, 0}, ShardCase{"", false, 0, 0},
                                           ShardCase{" 1/2", false, 0, 0}));

// Lines are numbered from one, and a shard takes those whose remainder by the count is its index:
// 1, 4 and 7 each leave 1 when divided by 3.
TEST(ShardTest, LineNumbersFromOneModuloN) {
  const Shard shard{1, 3};
  std::vector<std::size_t> taken;
  for (std::size_t line = 1; line <= 9; ++line) {
    if (shard.Takes(line)) taken.push_back(line);
  }
  EXPECT_EQ(taken, (std::vector<std::size_t>{1, 4, 7}));
}

// ---- the worker loop ----------------------------------------------------------------

// Tasks 0..n-1; every fifth has nothing to write, every seventh fails.
struct Plan {
  // Number of tasks handed out; the plan ends once at reaches it.
  std::size_t count;
  // Index of the next task, kept in the plan, so the plan must be shared rather than copied for
  // the tasks to run out.
  std::size_t at = 0;
  // Hands out tasks in line order, one per call, then nullopt for every later call.
  std::optional<BatchTask> operator()() {
    if (at == count) return std::nullopt;
    const std::size_t i = at++;
    BatchTask task;
    task.line = i;
    task.write = i % 5 != 0;
    // The name's letter cycles from A to Z by line, so the callback can check that each task came
    // back with its own name.
    task.name = u"NAME " + std::u16string(1, char16_t(u'A' + i % 26));
    task.path = std::to_string(i);
    task.base_name = "base " + std::to_string(i);
    return task;
  }
};

// The file it "took" is made of everything the worker was handed.
BatchOutcome StandInWrite(const BatchTask& task) {
  // Slower for early tasks, so results come back out of order with several jobs.
  usleep(static_cast<useconds_t>((task.line % 4) * 2000));
  // The outcome's path is built from the task's path and base name, so the callback sees whether a
  // worker received the whole task.
  const std::string taken = task.path + "|" + task.base_name;
  // The process id ends the message so the test can tell which process wrote the task.
  if (task.line % 7 == 0) return {"no luck with " + task.path + " in process " + std::to_string(getpid()), taken};
  return {"", taken};
}

class WorkerLoopTest : public ::testing::TestWithParam<int> {};

TEST_P(WorkerLoopTest, ResultsComeInTheOrderOfTheTasks) {
  const int jobs = GetParam();
  Plan plan{60};
  std::vector<std::size_t> order;
  std::set<std::string> processes;
  // std::ref keeps RunBatchJobs working on this plan rather than on a copy of its counter.
  RunBatchJobs(jobs, std::ref(plan), StandInWrite, [&](const BatchTask& task, const BatchOutcome& outcome) {
    const std::string& error = outcome.error;
    order.push_back(task.line);
    if (task.write) {
      EXPECT_EQ(outcome.path, task.path + "|base " + std::to_string(task.line));
    }
    EXPECT_EQ(task.name, u"NAME " + std::u16string(1, char16_t(u'A' + task.line % 26)));
    EXPECT_EQ(task.path, std::to_string(task.line));
    if (!task.write) {
      EXPECT_EQ(error, "");
    } else if (task.line % 7 == 0) {
      ASSERT_THAT(error, StartsWith("no luck with " + task.path + " in process "));
      // The word after the last space is the process id.
      processes.insert(error.substr(error.rfind(' ') + 1));
    } else {
      EXPECT_EQ(error, "");
    }
  });
  // Expects all 60 tasks, 0 to 59, each once and in order.
  std::vector<std::size_t> expected(60);
  for (std::size_t i = 0; i < 60; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  if (jobs == 1) {
    EXPECT_EQ(processes, std::set<std::string>{std::to_string(getpid())});  // written here
  } else {
    EXPECT_EQ(processes.count(std::to_string(getpid())), 0u);  // written by workers
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, WorkerLoopTest, ::testing::Values(1, 2, 5));

TEST(WorkerLoopTest, AWorkerThatDiesFailsItsTaskOnly) {
  Plan plan{12};
  std::vector<std::string> errors(12);
  RunBatchJobs(
      2, std::ref(plan),
      [](const BatchTask& task) -> BatchOutcome {
        if (task.line == 3 || task.line == 8) raise(SIGKILL);
        return {};
      },
      [&](const BatchTask& task, const BatchOutcome& outcome) { errors[task.line] = outcome.error; });
  for (std::size_t i = 0; i < 12; ++i) {
    if (i == 3 || i == 8) {
      EXPECT_EQ(errors[i], "the worker process ended on signal 9") << i;
    } else {
      EXPECT_EQ(errors[i], "") << i;
    }
  }
}

// The cores this process may run on, not those of the machine: a batch confined with
// taskset or a container's CPU set starts no more workers than it has cores.
TEST(WorkerLoopTest, AvailableCoresAreThoseTheProcessMayUse) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The number of CPUs in this process's affinity mask is the count AvailableCores must match.
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(AvailableCores(), CPU_COUNT(&allowed));
  // Finds the first allowed CPU; the mask holds at least one, since this process is running.
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  // The child narrows its own affinity to that one CPU, leaving the test process as it was.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // _exit skips the test framework's exit handlers in the child. Code 2 means the affinity could
    // not be set, and code 1 means the core count was wrong.
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(2);
    _exit(AvailableCores() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a process confined to one core counted more";
}

// ---- the program ----------------------------------------------------------------

class BatchJobsProgramTest : public ::testing::Test {
 protected:
  // The program built alongside the tests.
  static std::string Cli() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Cli())) << Cli() << " is built with the tests";
    // token_ is passed first on every command line.
    token_ = platform::Utf16ToUtf8(BuiltInLaunchToken());
    // Duplicates on lines of different shards, empty lines in both, several scripts.
    test::WriteFile(dir_ / "names.txt", "ada\nЖанна\n\ncarla\nada\nЖанна\n\nΣοφία Δήμου\nada\nسارة\n李小龍\n");
  }
  // Runs one batch into its own folder under the temporary directory. LC_ALL is emptied so that
  // LANG's en_US.UTF-8 decides the locale, and XDG_CONFIG_HOME points into the temporary folder.
  test::CommandResult Batch(const std::string& out, std::vector<std::string> extra) {
    fs::create_directories(dir_ / out);
    std::vector<std::string> argv = {"env", "LC_ALL=", "LANG=en_US.UTF-8", "XDG_CONFIG_HOME=" + dir_.path().string(),
                                     Cli(), token_, "--names", (dir_ / "names.txt").string(), "--output-dir",
                                     (dir_ / out).string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return test::RunCommand(argv);
  }
  // Collects file names only, in a sorted set, so two folders compare without their paths.
  static std::set<std::string> Files(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  // What a reader finds in each certificate of the folder.
  static std::map<std::string, std::string> Texts(const fs::path& folder) {
    std::map<std::string, std::string> texts;
    for (const std::string& file : Files(folder)) {
      // pdftotext writes the text to standard output ("-") in UTF-8.
      const auto r = test::RunCommand({"pdftotext", "-enc", "UTF-8", (folder / file).string(), "-"});
      EXPECT_EQ(r.exit_code, 0) << file << "\n" << r.out;
      texts[file] = r.out;
    }
    return texts;
  }
  // Each certificate holds the name its file is named after.
  static void ExpectTheNamesOfTheFiles(const std::map<std::string, std::string>& texts) {
    const std::string prefix = "Kestrolux Certificate - ";
    for (const auto& [file, text] : texts) {
      // Example: "Kestrolux Certificate - ADA (3).pdf" loses the prefix and the four characters of
      // ".pdf" to give "ADA (3)". The number in brackets is then cut, leaving "ADA".
      std::string name = file.substr(prefix.size(), file.size() - prefix.size() - 4);
      if (name.ends_with(")")) name.erase(name.rfind(" ("));
      EXPECT_THAT(text, HasSubstr(name)) << file;
    }
  }
  static std::string Without(std::string text, const std::string& part) {
    // Searches again from the start after each removal, so every occurrence is removed.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part)) text.erase(at, part.size());
    return text;
  }
  test::TempDir dir_;
  std::string token_;
};

TEST_F(BatchJobsProgramTest, SeveralJobsWriteWhatOneJobWrites) {
  KX_REQUIRE_PROGRAM("pdftotext");
  const auto one = Batch("one", {"--jobs", "1"});
  const auto three = Batch("three", {"--jobs", "3"});
  ASSERT_EQ(one.exit_code, 0) << one.out;
  ASSERT_EQ(three.exit_code, 0) << three.out;
  EXPECT_EQ(Without(three.out, (dir_ / "three").string()), Without(one.out, (dir_ / "one").string()));
  EXPECT_THAT(one.out, HasSubstr("line 9: \"ADA\" -> Kestrolux Certificate - ADA (3).pdf"));
  EXPECT_THAT(one.out, HasSubstr("9 certificates written to"));
  EXPECT_EQ(Files(dir_ / "one").size(), 9u);
  // File by file, not only by name: a worker that wrote another line's name would show.
  const auto texts = Texts(dir_ / "one");
  EXPECT_EQ(Texts(dir_ / "three"), texts);
  ExpectTheNamesOfTheFiles(texts);
  // Upper-casing keeps the Greek accents.
  ASSERT_EQ(texts.count("Kestrolux Certificate - ΣΟΦΊΑ ΔΉΜΟΥ.pdf"), 1u);
  EXPECT_THAT(texts.at("Kestrolux Certificate - ΣΟΦΊΑ ΔΉΜΟΥ.pdf"), HasSubstr("ΣΟΦΊΑ ΔΉΜΟΥ"));
}

TEST_F(BatchJobsProgramTest, ShardsTogetherWriteTheWholeFileWithoutCollisions) {
  KX_REQUIRE_PROGRAM("pdftotext");
  // One run over the whole file is the reference the shards are compared with.
  const auto whole = Batch("whole", {"--jobs", "1"});
  ASSERT_EQ(whole.exit_code, 0) << whole.out;
  // The three shards at once, into one folder, as three machines would.
  fs::create_directories(dir_ / "shards");
  std::vector<std::future<test::CommandResult>> runs;
  for (const char* shard : {"0/3", "1/3", "2/3"}) {
    // std::launch::async starts each shard at once on its own thread, so the three programs run
    // together against one folder.
    runs.push_back(std::async(std::launch::async, [this, shard] {
      return Batch("shards", {"--shard", shard, "--jobs", "2"});
    }));
  }
  std::vector<std::string> summaries;
  for (auto& run : runs) {
    const auto r = run.get();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    summaries.push_back(r.out);
  }
  // Same files and same texts mean no shard overwrote another's file and duplicate numbers follow
  // the whole file's line order.
  EXPECT_EQ(Files(dir_ / "shards"), Files(dir_ / "whole"));
  EXPECT_EQ(Texts(dir_ / "shards"), Texts(dir_ / "whole"));
  // Lines 1, 4, 7 are shard 1/3: line 7 is empty.
  EXPECT_THAT(summaries[1], HasSubstr("line 1: \"ADA\" -> Kestrolux Certificate - ADA.pdf"));
  EXPECT_THAT(summaries[1], HasSubstr("line 4: \"CARLA\""));
  EXPECT_THAT(summaries[1], HasSubstr("line 7: empty, skipped"));
  EXPECT_THAT(summaries[1], Not(HasSubstr("line 2:")));
  EXPECT_THAT(summaries[1], HasSubstr("3 certificates written to"));
  // Line 9 (shard 0/3) is the third ADA of the file, wherever it is written.
  EXPECT_THAT(summaries[0], HasSubstr("line 9: \"ADA\" -> Kestrolux Certificate - ADA (3).pdf"));
}

// One line and shard 5/8: no line leaves 5 when divided by 8, so nothing is written, and the run
// still ends with code 0.
TEST_F(BatchJobsProgramTest, AShardWithoutNamesIsNoError) {
  test::WriteFile(dir_ / "names.txt", "ada\n");
  const auto r = Batch("out", {"--shard", "5/8"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("0 certificates written to"));
  EXPECT_TRUE(Files(dir_ / "out").empty());
}

// Expects exit code 2 for a zero job count, for an index not below the count, and for a text that
// is not K/N.
TEST_F(BatchJobsProgramTest, WrongJobsOrShardIsAUsageError) {
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--jobs", "0"}, std::vector<std::string>{"--shard", "3/3"},
        std::vector<std::string>{"--shard", "x"}}) {
    const auto r = Batch("out", extra);
    EXPECT_EQ(r.exit_code, 2) << extra[1] << "\n" << r.out;
  }
  // The name follows the token in a single argument; a run for one name refuses --jobs.
  const auto alone = test::RunCommand({Cli(), token_ + " Ada", "--jobs", "2"});
  EXPECT_EQ(alone.exit_code, 2) << alone.out;
}

}  // namespace
}  // namespace kx::app
