/*
 * Checks that OpenWithDefaultProgram hands a path to the program named in KX_OPEN_COMMAND as
 * exactly one argument, returns without waiting for that program, leaves no unreaped child behind,
 * and does not throw when the program does not exist. Each fixture test writes a shell stub into a
 * temporary folder and points both environment variables at it. The stub records its arguments in
 * the file named by KX_TEST_OPEN_RECORD, and OpenAndRecord polls for that file. ZombieChildren
 * reads /proc to count this process's ended but unreaped children.
 */
#include "platform/desktop_open.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/case_name.h"
#include "tests/support/test_support.h"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

// Writes its argument count and each argument in brackets, then renames the file into
// place so that the test never reads half of it.
constexpr char kStub[] =
    "#!/bin/sh\n"
    "out=\"$KX_TEST_OPEN_RECORD\"\n"
    "printf '%s\\n' \"$#\" > \"$out.part\"\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.part\"; done\n"
    "mv \"$out.part\" \"$out\"\n";

// Children of this process that have ended but were not reaped.
int ZombieChildren() {
  int zombies = 0;
  const std::string parent = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only numeric entries of /proc are processes; entries such as self are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process can end between the directory listing and this read, which leaves the stream
    // empty, so it is skipped rather than counted.
    if (!std::getline(stat, line)) continue;
    // The command name sits in parentheses and may itself hold spaces or ')', so the last ')'
    // marks its end. For "123 (my prog) Z 456 ...", close + 2 lands on "Z", which gives state "Z"
    // and ppid "456".
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string state, ppid;
    fields >> state >> ppid;
    if (ppid == parent && state == "Z") ++zombies;
  }
  return zombies;
}

class DesktopOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stub_ = dir_ / "open-stub";
    kx::test::WriteFile(stub_, kStub);
    // owner_all replaces every permission bit with read, write and execute for the owner, so the
    // stub can be run as a program.
    fs::permissions(stub_, fs::perms::owner_all);
    record_ = dir_ / "record.txt";
    // Both variables stay set for the whole test; the gated test overrides KX_OPEN_COMMAND, and
    // TearDown clears both so later tests do not inherit them.
    setenv("KX_OPEN_COMMAND", stub_.c_str(), 1);
    setenv("KX_TEST_OPEN_RECORD", record_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KX_OPEN_COMMAND");
    unsetenv("KX_TEST_OPEN_RECORD");
  }

  // The stub's record of one call, or "" when it did not run within ten seconds.
  std::string OpenAndRecord(const std::string& path) {
    // Removing the old record first keeps a previous call's output from being read as this call's.
    fs::remove(record_);
    OpenWithDefaultProgram(path);
    // Up to 1000 polls of 10 ms, about ten seconds. The stub only renames a finished file into
    // place, so once the record exists it is complete.
    for (int i = 0; i < 1000 && !fs::exists(record_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(record_) ? kx::test::ReadFile(record_) : "";
  }

  kx::test::TempDir dir_;
  fs::path stub_;
  fs::path record_;
};

struct AwkwardPathCase {
  const char* name;
  // Out-of-folder cases are relative paths whose argument may differ from the path, as for the
  // leading-dash cases below.
  bool in_folder;  // the path and the argument are below the test's folder
  std::string path;
  std::string argument;
};

class AwkwardPathTest : public DesktopOpenTest, public ::testing::WithParamInterface<AwkwardPathCase> {};

TEST_P(AwkwardPathTest, ArrivesAsOneArgument) {
  const AwkwardPathCase& c = GetParam();
  const std::string base = c.in_folder ? dir_.path().string() + "/" : "";
  // "1\n[...]\n" means the stub saw exactly one argument, holding the whole text with its shell
  // metacharacters unexpanded.
  EXPECT_EQ(OpenAndRecord(base + c.path), "1\n[" + base + c.argument + "]\n") << base + c.path;
  // Both the test folder and the current directory are checked for the file that the case's
  // embedded commands would create if a shell had run them.
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

INSTANTIATE_TEST_SUITE_P(
    DesktopOpen, AwkwardPathTest,
    ::testing::Values(AwkwardPathCase{"Plain", true, "plain.pdf", "plain.pdf"},
                      AwkwardPathCase{"Spaces", true, "Kestrolux Certificate - 2024.pdf",
                                      "Kestrolux Certificate - 2024.pdf"},
                      AwkwardPathCase{"Quotes", true, "it's \"quoted\".pdf", "it's \"quoted\".pdf"},
                      AwkwardPathCase{"Semicolons", true, "semi;colon; touch pwned.pdf", "semi;colon; touch pwned.pdf"},
                      AwkwardPathCase{"ShellExpansions", true, "$(touch pwned) `touch pwned` $HOME.pdf",
                                      "$(touch pwned) `touch pwned` $HOME.pdf"},
                      AwkwardPathCase{"LeadingDash", false, "-dash.pdf", "./-dash.pdf"},
                      AwkwardPathCase{"LooksLikeAnOption", false, "--help", "./--help"},
                      AwkwardPathCase{"RelativeWithSpace", false, "relative name.pdf", "relative name.pdf"}),
    kx::test::CaseName());

TEST_F(DesktopOpenTest, OpenerIsReapedWithoutWaitingForIt) {
  // ASSERT here because the zombie count below means nothing unless the opener really ran.
  ASSERT_EQ(OpenAndRecord(dir_.path().string() + "/reap.pdf"), "1\n[" + dir_.path().string() + "/reap.pdf]\n");
  int zombies = ZombieChildren();
  // The stub can still be exiting after its record appears, so the count is polled for up to about
  // five seconds. The test never waits on the child itself, so a zero count shows that something
  // else reaped it.
  for (int i = 0; i < 500 && zombies > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zombies = ZombieChildren();
  }
  EXPECT_EQ(zombies, 0);
}

// The opener below cannot end before the test opens its gate, so a caller that waited for
// it would find the "finished" mark already there (after the opener's own ten-second limit).
TEST_F(DesktopOpenTest, ReturnsWhileTheOpenerStillRuns) {
  const fs::path gated = dir_ / "gated-stub";
  kx::test::WriteFile(gated,
                      "#!/bin/sh\n"
                      "dir=$(dirname \"$0\")\n"
                      "touch \"$dir/started\"\n"
                      "i=0\n"
                      "while [ ! -e \"$dir/gate\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                      "touch \"$dir/finished\"\n");
  fs::permissions(gated, fs::perms::owner_all);
  setenv("KX_OPEN_COMMAND", gated.c_str(), 1);
  OpenWithDefaultProgram("anything.pdf");
  // Checked right after the call returns; the gate is still shut, so "finished" can only exist
  // here if the call waited for the opener.
  EXPECT_FALSE(fs::exists(dir_ / "finished"));
  // Waiting for "started" confirms the opener actually ran, so the earlier check was not true
  // merely because nothing ran.
  for (int i = 0; i < 1000 && !fs::exists(dir_ / "started"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fs::exists(dir_ / "started"));
  kx::test::WriteFile(dir_ / "gate", "");
  for (int i = 0; i < 1000 && !fs::exists(dir_ / "finished"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fs::exists(dir_ / "finished"));
}

TEST_F(DesktopOpenTest, MissingProgramIsIgnored) {
  // The override replaces the stub, so nothing may write the record file.
  setenv("KX_OPEN_COMMAND", (dir_ / "no-such-program").c_str(), 1);
  EXPECT_NO_THROW(OpenWithDefaultProgram("file.pdf"));
  EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
}  // namespace kx::platform
