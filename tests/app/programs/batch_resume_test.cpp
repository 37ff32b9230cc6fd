// A batch as an organisation runs it: stopped by a signal and run again, failing for
// some names and going on with the others, writing into folders with links and debris.
// Every check is made on what the real program leaves in its folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using kx::test::CommandResult;
using kx::test::Listing;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;
using nlohmann::json;

// Drives the certificate program's batch mode from bash scripts run in dir_/work, then inspects
// the output folder, the printed summary and the JSON-lines log. SetUp creates work/out and a
// names file of kNames lines, and Bash supplies the program and token as environment variables.
// Three groups follow. First, a run stopped by a signal and then resumed with --skip-existing.
// Second, part files, links and the log. Third, table-driven failures (a size limit, a full disk,
// a folder made unwritable), in which every name must still be logged as written or failed. kToken
// is the built-in UTF-16 token converted to UTF-8.
const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());
// Forty names is the default size of the names file. The full-disk cases rely on it being far more
// than the two certificates the small disk holds.
constexpr int kNames = 40;
// Enough that a batch, at a few milliseconds a certificate, is still running when the
// signal comes, on a fast machine too.
constexpr int kInterruptedNames = 300;

std::string CertificatePdf() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }

class BatchResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(CertificatePdf())) << CertificatePdf() << " is built with the tests";
    fs::create_directories(dir_ / "work" / "out");
    std::string names;
    // The lines are "Person 1" to "Person 40". Later expectations show them upper-cased in
    // messages and file names, as in "PERSON 3".
    for (int i = 1; i <= kNames; ++i) names += "Person " + std::to_string(i) + "\n";
    WriteFile(dir_ / "work" / "names.txt", names);
  }
  // Runs a bash script in dir_/work with the program as $CERT_PDF and the token as $TOKEN.
  CommandResult Bash(const std::string& script) {
    // The work folder is passed as bash's $0 after the -c script, and the script cds into it,
    // ending with exit 99 if that fails. XDG_CONFIG_HOME points into the temporary folder.
    return RunCommand({"env", "CERT_PDF=" + CertificatePdf(), "TOKEN=" + kToken, "LC_ALL=", "LANG=en_US.UTF-8",
                       "XDG_CONFIG_HOME=" + dir_.path().string(), "bash", "-c", "cd \"$0\" || exit 99; " + script,
                       (dir_ / "work").string()});
  }
  fs::path Out() const { return dir_ / "work" / "out"; }

  // Every file of the folder is a complete certificate under a visible name.
  static void ExpectOnlyCompleteCertificates(const fs::path& folder) {
    for (const std::string& file : Listing(folder)) {
      EXPECT_NE(file[0], '.') << "a hidden file was left: " << file;
      const std::string bytes = ReadFile(folder / file);
      EXPECT_TRUE(bytes.starts_with("%PDF-1.5") && bytes.ends_with("%%EOF\r\n"))
          << file << " is not a complete document (" << bytes.size() << " bytes)";
    }
  }
  // Only visible .pdf files count, so a hidden part file never counts as a certificate.
  static std::size_t Certificates(const fs::path& folder) {
    std::size_t count = 0;
    for (const std::string& file : Listing(folder)) count += file.ends_with(".pdf") && file[0] != '.' ? 1 : 0;
    return count;
  }
  // Each line is parsed as one JSON object. A malformed line throws, which fails the test.
  static std::vector<json> LogRecords(const fs::path& log) {
    std::vector<json> records;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) records.push_back(json::parse(line));
    return records;
  }

  TempDir dir_;
};

// ---- A signal, then a run again -------------------------------------------------------

struct InterruptionCase {
  std::string name;
  std::string kill;  // how the running batch is stopped ($pid: the program, leader of its group)
  int status;        // as bash reports it
  std::string said;  // what the program says before it ends ("" for SIGKILL: nothing can be said)
  // jobs is passed to --jobs, so each signal is tried with one worker and with two.
  int jobs;
};

// gtest prints the case's name instead of dumping the struct's bytes.
void PrintTo(const InterruptionCase& c, std::ostream* os) { *os << c.name; }

class InterruptionTest : public BatchResumeTest, public ::testing::WithParamInterface<InterruptionCase> {};

TEST_P(InterruptionTest, LeavesOnlyCompleteCertificatesAndResumes) {
  const InterruptionCase& c = GetParam();
  KX_REQUIRE_PROGRAM("setsid");
  std::string names;
  // This test uses 300 names instead of SetUp's 40, so the batch is still running when the signal
  // arrives.
  for (int i = 1; i <= kInterruptedNames; ++i) names += "Person " + std::to_string(i) + "\n";
  WriteFile(dir_ / "work" / "names.txt", names);
  // In a group of its own, as a terminal starts it; SIGINT not ignored as bash does for "&".
  const auto r = Bash(
      "setsid env --default-signal=INT \"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out --jobs " +
      std::to_string(c.jobs) +
      " --log run.jsonl > run.log 2>&1 & pid=$!\n"
      "for i in $(seq 6000); do [ \"$(ls out | grep -c 'pdf$')\" -ge 3 ] && break; sleep 0.01; done\n" + c.kill +
      "\nwait $pid; echo \"status=$?\"; cat run.log");
  // bash reports 128 plus the signal number: 143 for TERM (15), 130 for INT (2), 129 for HUP (1)
  // and 137 for KILL (9).
  ASSERT_THAT(r.out, HasSubstr("status=" + std::to_string(c.status) + "\n")) << r.out;
  const std::size_t before = Certificates(Out());
  // If every certificate was already written, the resume below would prove nothing.
  ASSERT_LT(before, std::size_t(kInterruptedNames)) << "the batch ended before the signal:\n" << r.out;
  // The wait loop only sends the signal once three PDFs are visible, for at most 6000 × 0.01 s =
  // 60 s.
  ASSERT_GE(before, 3u) << r.out;
  if (!c.said.empty()) {
    EXPECT_THAT(r.out, HasSubstr(c.said)) << r.out;
    // The summary counts what is there, and the log was written up to the end.
    EXPECT_THAT(r.out, HasSubstr(std::to_string(before) + " certificate")) << r.out;
    std::size_t logged = 0;
    // Each record whose status compares equal to "written" adds 1, so the log must match the
    // folder exactly.
    for (const json& record : LogRecords(dir_ / "work" / "run.jsonl")) logged += record["status"] == "written";
    EXPECT_EQ(logged, before);
  }
  // After SIGKILL an unnamed part file is gone with its writer; where the file system has
  // none, a named one waits for the next run, which removes it.
  for (const std::string& file : Listing(Out())) {
    if (file[0] == '.') {
      EXPECT_THAT(file, ::testing::StartsWith(".kx-part-")) << file;
    }
  }
  for (const std::string& file : Listing(Out())) {
    if (file[0] != '.') {
      const std::string bytes = ReadFile(Out() / file);
      EXPECT_TRUE(bytes.ends_with("%%EOF\r\n")) << file << " is partial";
    }
  }

  // The rerun keeps the same job count, and --skip-existing must keep every complete file.
  const auto again = Bash("\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out --skip-existing --jobs " +
                          std::to_string(c.jobs));
  ASSERT_EQ(again.exit_code, 0) << again.out;
  // For example, if 120 files were there before, the rerun must report 180 written.
  EXPECT_THAT(again.out, HasSubstr(std::to_string(kInterruptedNames - before) + " certificates written"));
  EXPECT_THAT(again.out, HasSubstr(std::to_string(before) + " already there and left alone"));
  // No "(2)" may appear: an existing certificate is skipped, not treated as a name clash that
  // needs a second file.
  EXPECT_THAT(again.out, Not(HasSubstr("(2)")));
  // Exactly 300 entries means one file per name, with any part file of the stopped run gone.
  EXPECT_EQ(Listing(Out()).size(), std::size_t(kInterruptedNames));
  ExpectOnlyCompleteCertificates(Out());
}

const InterruptionCase kInterruptions[] = {
    {"TermOneJob", "kill -TERM $pid", 143, "Interrupted by SIGTERM: ", 1},
    {"TermTwoJobs", "kill -TERM $pid", 143, "Interrupted by SIGTERM: ", 2},
    {"GroupIntOneJob", "kill -INT -- -$pid", 130, "Interrupted by SIGINT: ", 1},
    {"GroupIntTwoJobs", "kill -INT -- -$pid", 130, "Interrupted by SIGINT: ", 2},
    {"HupTwoJobs", "kill -HUP $pid", 129, "Interrupted by SIGHUP: ", 2},
    {"GroupKillOneJob", "kill -KILL -- -$pid", 137, "", 1},
    {"GroupKillTwoJobs", "kill -KILL -- -$pid", 137, "", 2},
};

INSTANTIATE_TEST_SUITE_P(Signals, InterruptionTest, ::testing::ValuesIn(kInterruptions),
                         [](const auto& case_info) { return case_info.param.name; });

// ---- Debris, links and the record -------------------------------------------------------

TEST_F(BatchResumeTest, APartFileOfADeadRunIsRemovedAndNothingElse) {
  // The dead run's file carries the part prefix. The other hidden file does not, so it belongs to
  // the user and must survive.
  WriteFile(Out() / ".kx-part-Dead01.pdf", "%PDF-1.5 half");
  WriteFile(Out() / ".hidden-of-the-user", "keep");
  WriteFile(dir_ / "work" / "two.txt", "Ann\nBob\n");
  const auto r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names two.txt --output-dir out");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Removed 1 unfinished file that an interrupted run left in the output folder."));
  // A leading part prefix is what marks a file for removal, so the other hidden name stays.
  EXPECT_EQ(Listing(Out()), (std::set<std::string>{".hidden-of-the-user", "Kestrolux Certificate - ANN.pdf",
                                                    "Kestrolux Certificate - BOB.pdf"}));
}

TEST_F(BatchResumeTest, ALinkUnderACertificatesNameIsNeverWrittenThrough) {
  WriteFile(dir_ / "work" / "outside.txt", "not the batch's");
  // One link points at an existing file outside the folder. The other dangles, and would create
  // its target if it were followed.
  fs::create_symlink("../outside.txt", Out() / "Kestrolux Certificate - ANN.pdf");
  fs::create_symlink("../created-through-a-link.pdf", Out() / "Kestrolux Certificate - BOB.pdf");
  WriteFile(dir_ / "work" / "two.txt", "Ann\nBob\n");

  auto r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names two.txt --output-dir out");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Without --overwrite, a link counts as a taken name, so each certificate goes to a "(2)" file
  // beside it.
  EXPECT_THAT(r.out, HasSubstr("\"ANN\" -> Kestrolux Certificate - ANN (2).pdf (a file of that name was there)"));
  EXPECT_THAT(r.out, HasSubstr("\"BOB\" -> Kestrolux Certificate - BOB (2).pdf (a file of that name was there)"));
  EXPECT_TRUE(fs::is_symlink(Out() / "Kestrolux Certificate - ANN.pdf"));
  EXPECT_FALSE(fs::exists(dir_ / "work" / "created-through-a-link.pdf"));

  // With --overwrite, each link itself is replaced by a regular file. The outside file keeps its
  // text, and the dangling target is never created.
  r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names two.txt --output-dir out --overwrite");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("\"ANN\" -> Kestrolux Certificate - ANN.pdf\n"));
  EXPECT_EQ(ReadFile(dir_ / "work" / "outside.txt"), "not the batch's");
  EXPECT_FALSE(fs::exists(dir_ / "work" / "created-through-a-link.pdf"));
  for (const char* name : {"ANN", "BOB"}) {
    const fs::path file = Out() / ("Kestrolux Certificate - " + std::string(name) + ".pdf");
    EXPECT_FALSE(fs::is_symlink(file)) << name;
    EXPECT_TRUE(ReadFile(file).starts_with("%PDF-1.5")) << name;
  }
  // A run again that skips what is there leaves links alone as well.
  fs::create_symlink("../outside.txt", Out() / "Kestrolux Certificate - CAL.pdf");
  WriteFile(dir_ / "work" / "three.txt", "Ann\nBob\nCal\n");
  r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names three.txt --output-dir out --skip-existing");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // All three names already have a file (ANN and BOB from the overwrite run, CAL as a link), so
  // nothing is written and the link is not followed.
  EXPECT_THAT(r.out, HasSubstr("0 certificates written"));
  EXPECT_THAT(r.out, HasSubstr("3 already there and left alone"));
  EXPECT_EQ(ReadFile(dir_ / "work" / "outside.txt"), "not the batch's");
}

TEST_F(BatchResumeTest, TheLogRecordsEveryLine) {
  WriteFile(dir_ / "work" / "names.txt", "Ann\n\nBob \"the\" \\ Builder\nCal\n");
  WriteFile(Out() / "Kestrolux Certificate - CAL.pdf", "old");
  const auto r = Bash(
      "\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out --skip-existing --log run.jsonl --jobs 2");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto records = LogRecords(dir_ / "work" / "run.jsonl");
  // There is one record for every line, the empty one included, and records follow line order even
  // with two jobs.
  ASSERT_EQ(records.size(), 4u) << ReadFile(dir_ / "work" / "run.jsonl");
  const std::string out = "out/Kestrolux Certificate - ";
  EXPECT_EQ(records[0], (json{{"line", 1}, {"name", "ANN"}, {"file", out + "ANN.pdf"}, {"status", "written"},
                              {"reason", ""}}));
  EXPECT_EQ(records[1], (json{{"line", 2}, {"name", ""}, {"file", ""}, {"status", "empty"}, {"reason", ""}}));
  EXPECT_EQ(records[2]["name"], "BOB \"THE\" \\ BUILDER");
  // The name keeps its quotes and backslash, while the file name has each of them replaced by an
  // underscore.
  EXPECT_EQ(records[2]["file"], out + "BOB _THE_ _ BUILDER.pdf");
  EXPECT_EQ(records[3], (json{{"line", 4}, {"name", "CAL"}, {"file", out + "CAL.pdf"}, {"status", "existing"},
                              {"reason", ""}}));
  // The existing CAL file is logged as "existing" and keeps its bytes.
  EXPECT_EQ(ReadFile(Out() / "Kestrolux Certificate - CAL.pdf"), "old");

  // The log's folder does not exist, and the run must fail with status 1 before writing any
  // certificate.
  const auto unwritable = Bash("\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out --log missing/run.jsonl");
  EXPECT_EQ(unwritable.exit_code, 1) << unwritable.out;
  EXPECT_THAT(unwritable.out, HasSubstr("the log file 'missing/run.jsonl' cannot be written: No such file or directory"));
  // The three files are ANN and the BOB file from the first run plus the old CAL, so this run
  // added none.
  EXPECT_EQ(Certificates(Out()), 3u) << "nothing is written without its record";
}

TEST_F(BatchResumeTest, SkipExistingAndOverwriteDoNotGoTogether) {
  const auto r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out --skip-existing --overwrite");
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr("excludes --skip-existing"));
  // The usage error comes before the folder is touched, so it stays empty.
  EXPECT_TRUE(Listing(Out()).empty());
}

// ---- Failures keep the batch honest -----------------------------------------------------

// Each script runs in the work folder with names.txt; D is the output folder; the old
// files of FILES (if any) must keep their bytes.
struct BatchFailureCase {
  std::string name;
  bool mounts;  // needs root and a private mount namespace
  std::string setup;
  std::string command;
  int written;  // certificates written; -1: some, but not all
  int files;    // certificates in the folder afterwards; -1: those written
  std::vector<std::string> message;
  int names = kNames;  // lines of the names file
};

void PrintTo(const BatchFailureCase& c, std::ostream* os) { *os << c.name; }

class BatchFailureTest : public BatchResumeTest, public ::testing::WithParamInterface<BatchFailureCase> {};

// Passes when the program ends with status 1, no tracked old file changes, no empty or part file
// is left, and the log, the folder and the summary agree on how many names were written or failed.
TEST_P(BatchFailureTest, FailsEachNameItCannotWriteAndGoesOn) {
  const BatchFailureCase& c = GetParam();
  if (c.mounts) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    KX_REQUIRE_PROGRAM("unshare");
    KX_REQUIRE_PROGRAM("setpriv");
    // The permissions are replaced with all rights, so the user that setpriv switches to can reach
    // the work folder inside this test's folder.
    fs::permissions(dir_.path(), fs::perms::all, fs::perm_options::replace);
  }
  std::string names;
  for (int i = 1; i <= c.names; ++i) names += "Person " + std::to_string(i) + "\n";
  WriteFile(dir_ / "work" / "names.txt", names);
  // The case script first runs the case's setup, which may change D and FILES, then records
  // checksums of FILES in D. It runs the command with a log, prints its status, and prints
  // "unchanged" when the checksums match, which is always the case when FILES is empty. Finally it
  // saves the folder listing and the list of empty files. The closing true keeps the script's own
  // status at 0, so 724 separates a broken script from the program's failure.
  WriteFile(dir_ / "work" / "case.sh",
            "set -u\nD=out; FILES=()\n" + c.setup +
                "\n"
                "sums() { [ ${#FILES[@]} -eq 0 ] || (cd \"$D\" && sha256sum \"${FILES[@]}\"); }\n"
                "sums_before=$(sums)\n" +
                c.command +
                " --log run.jsonl\n"
                "echo \"status=$?\"\n"
                "[ \"$(sums)\" = \"$sums_before\" ] && echo unchanged\n"
                "ls -A \"$D\" > listing.txt; find \"$D\" -size 0 > empty.txt\n"
                "true\n");
  const auto r = Bash(c.mounts ? "unshare -m --propagation private bash case.sh" : "bash case.sh");
  // Exit 77 comes from kSmallDisk when tmpfs cannot be mounted or resized. The probe's 78 is not
  // skipped, so it fails at 724.
  if (r.exit_code == 77) GTEST_SKIP() << "no small file system in a private mount namespace: " << r.out;
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("status=1\n"));
  EXPECT_THAT(r.out, HasSubstr("unchanged\n")) << "an old file lost its bytes";
  for (const auto& part : c.message) EXPECT_THAT(r.out, HasSubstr(part)) << "missing \"" << part << "\" in:\n" << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("filesystem error")));
  EXPECT_EQ(ReadFile(dir_ / "work" / "empty.txt"), "") << "an empty file was left";
  const std::string listing = ReadFile(dir_ / "work" / "listing.txt");
  EXPECT_THAT(listing, Not(HasSubstr(".kx-part-"))) << listing;
  std::size_t pdfs = 0, failed = 0, written = 0;
  // This counts listing entries ending in ".pdf", each followed by the newline ls -A adds.
  for (std::size_t at = listing.find(".pdf\n"); at != std::string::npos; at = listing.find(".pdf\n", at + 1)) ++pdfs;
  const auto records = LogRecords(dir_ / "work" / "run.jsonl");
  ASSERT_EQ(records.size(), std::size_t(c.names)) << "every name was tried";
  for (const json& record : records) {
    failed += record["status"] == "failed";
    written += record["status"] == "written";
    if (record["status"] == "failed") {
      EXPECT_NE(record["reason"], "") << record;
    }
  }
  // Every record is either failed or written, so no name was skipped or given any other status.
  EXPECT_EQ(failed + written, std::size_t(c.names));
  // A case value of -1 asks only that some names were written and some failed.
  if (c.written >= 0) {
    EXPECT_EQ(written, std::size_t(c.written));
  } else {
    EXPECT_GT(written, 0u);
    EXPECT_GT(failed, 0u);
  }
  // With -1, the folder must hold exactly the certificates the log calls written.
  EXPECT_EQ(pdfs, c.files >= 0 ? std::size_t(c.files) : written) << listing;
  EXPECT_THAT(r.out, HasSubstr(std::to_string(written) + " certificate"));
  EXPECT_THAT(r.out, HasSubstr(std::to_string(failed) + " failed."));
}

// The size of one certificate, then a file system that holds two and a half of them.
const std::string kSmallDisk =
    "mkdir disk && mount -t tmpfs -o size=64m tmpfs disk || exit 77\n"
    "\"$CERT_PDF\" \"$TOKEN Person 1\" -o disk/probe.pdf > /dev/null || exit 78\n"
    "size=$(stat -c %s disk/probe.pdf); rm disk/probe.pdf\n"
    "mount -o remount,size=$((size * 5 / 2)) disk || exit 77\nD=disk\n";

// Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the process.
// bash's ulimit -f counts 1024-byte blocks, so 256 is the 256 KiB the message names. exec keeps
// the program as the process bash reports on.
const std::string kUnderASizeLimit =
    "bash -c 'trap \"\" XFSZ; ulimit -f 256; exec \"$0\" \"$@\"' \"$CERT_PDF\" \"$TOKEN\" --names names.txt "
    "--output-dir out";

const BatchFailureCase kBatchFailures[] = {
    {"SizeLimitOneJob", false, "", kUnderASizeLimit + " --jobs 1", 0, -1,
     {"line 1: \"PERSON 1\" FAILED: ", "the file size limit of 256 KiB (ulimit -f)", "0 certificates written"}},
    {"SizeLimitTwoJobs", false, "", kUnderASizeLimit + " --jobs 2", 0, -1,
     {"line 40: \"PERSON 40\" FAILED: ", "the file size limit of 256 KiB (ulimit -f)"}},
    {"FullDiskOneJob", true, kSmallDisk, "\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir disk --jobs 1", 2, -1,
     {"line 3: \"PERSON 3\" FAILED: ", "No space left on device", "line 40: \"PERSON 40\" FAILED: "}},
    {"FullDiskTwoJobs", true, kSmallDisk, "\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir disk --jobs 2", 2, -1,
     {"No space left on device", "line 40: \"PERSON 40\" FAILED: "}},
    // A rewrite that fails keeps the old file: the old certificates are small, and the disk
    // holds two new ones besides them.
    {"FullDiskOverwriting", true,
     kSmallDisk + "for i in $(seq 1 40); do echo \"old $i\" > \"disk/Kestrolux Certificate - PERSON $i.pdf\"; done\n"
                  "FILES=(); for i in $(seq 3 40); do FILES+=(\"Kestrolux Certificate - PERSON $i.pdf\"); done",
     "\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir disk --overwrite --jobs 1", 2, 40,
     {"line 3: \"PERSON 3\" FAILED: ", "No space left on device"}},
    // Taken away from the user who runs the batch while it runs.
    {"FolderTurnsUnwritable", true,
     "chmod 777 . && chmod 644 names.txt && chown 65534 out && D=out\n"
     "lock_after_two() { for i in $(seq 6000); do [ \"$(ls out | grep -c 'pdf$')\" -ge 2 ] && break; sleep 0.01; "
     "done; chmod 555 out; }\n",
     "lock_after_two & setpriv --reuid=65534 --regid=65534 --clear-groups \"$CERT_PDF\" \"$TOKEN\" --names names.txt "
     "--output-dir out --jobs 1",
     -1, -1,
     {"line 300: \"PERSON 300\" FAILED: ",
      "Cannot create file \"out/Kestrolux Certificate - PERSON 300.pdf\". Permission denied\n"},
     300},
};

// Each case is named by its name field, which also serves as the test name.
INSTANTIATE_TEST_SUITE_P(Batches, BatchFailureTest, ::testing::ValuesIn(kBatchFailures),
                         [](const auto& case_info) { return case_info.param.name; });

}  // namespace
