// The command lines' output files as a careless or unprivileged user meets them:
// standard output, read-only files, folders without write right, FIFOs and a full disk.
// After every failure: non-zero exit, a message naming the file and the reason, the
// previous file byte-identical and no temporary file left.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/case_name.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"
#include "tests/support/unprivileged.h"

// Runs the built report and certificate programs as child processes against awkward output targets
// and judges what they leave behind. The fixture requires both programs and qpdf and gives each
// test its own temporary folder, and ExpectQpdfAccepts is the shared check that a set of bytes is
// a valid PDF. RunSplit spawns the program directly with this process's environ, so that standard
// output is a real file rather than a captured pipe. The other cases go through RunCommand,
// wrapped by Offscreen or AsUnprivileged. Each failure case checks the exit code, the message
// text, the old file's bytes and the folder listing.
extern char** environ;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using kx::test::Fixture;
using kx::test::ReadFifo;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

// Converted once, during static initialisation, from the built-in UTF-16 token. The certificate
// program takes it with a name appended after a space, in a single argument.
const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

// Both paths point into the build tree, and SetUp asserts that they exist before any test runs.
std::string ReportPdf() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }
std::string CertificatePdf() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }
std::string Sample() { return Fixture("report/vector_sample.json").string(); }

// The names are sorted so that the result can be compared with a sorted literal vector whatever
// order the directory returns. Hidden entries are included, so a leftover temporary file makes
// that comparison fail.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs a program with its standard output and standard error in two files.
int RunSplit(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so a program that tried to read input would see end of
  // file at once instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_TRUNC means a file left over from an earlier run cannot pass for this run's output.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // The p variant searches PATH for args[0]. That is needed when Offscreen has put a bare "env"
  // first.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A spawn failure returns -1, which no real exit status (0 to 255) can equal.
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal also yields -1, so only a normal exit can match an expected code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The env prefix lets Qt run without a display. It also empties LC_ALL so that LANG decides the
// language of the English messages the tests match on.
std::vector<std::string> Offscreen(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"env", "QT_QPA_PLATFORM=offscreen", "LC_ALL=", "LANG=en_US.UTF-8"});
  return argv;
}

class OutputProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ReportPdf()) && fs::exists(CertificatePdf())) << "the programs are built with the tests";
    KX_REQUIRE_PROGRAM("qpdf");
  }
  // qpdf's output goes into the failure message, so a rejection shows its reason.
  void ExpectQpdfAccepts(const fs::path& pdf) {
    const auto r = RunCommand({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(r.exit_code, 0) << pdf << "\n" << r.out;
  }
  TempDir dir_;
};

// argv is a function pointer, filled by captureless lambdas, so each argument list is built when
// the test runs rather than when the values are registered.
struct DashCase {
  const char* name;
  std::vector<std::string> (*argv)();
};

class DashOutputTest : public OutputProgramsTest, public ::testing::WithParamInterface<DashCase> {};

TEST_P(DashOutputTest, WritesTheDocumentToStandardOutput) {
  const fs::path out = dir_ / "stdout.pdf";
  const fs::path err = dir_ / "stderr.txt";
  const fs::path before = fs::current_path();
  // The program runs in an empty folder of its own. If it took "-" as a file name, it would create
  // "./-" there, and the check below would catch it.
  fs::create_directories(dir_ / "cwd");
  fs::current_path(dir_ / "cwd");
  const int status = RunSplit(GetParam().argv(), out, err);
  // The working folder is restored before any expectation can fail, so later tests are not left
  // running in dir_/cwd.
  fs::current_path(before);
  EXPECT_EQ(status, 0) << ReadFile(err);
  // The exact header, CRLF included, shows that the document itself went to standard output, with
  // no text in front of it.
  EXPECT_THAT(ReadFile(out), StartsWith("%PDF-1.5\r\n"));
  ExpectQpdfAccepts(out);
  EXPECT_TRUE(fs::is_empty(dir_ / "cwd")) << "no file named '-' or anything else";
}

INSTANTIATE_TEST_SUITE_P(
    OutputPrograms, DashOutputTest,
    ::testing::Values(DashCase{"ReportPdf", [] { return std::vector<std::string>{ReportPdf(), Sample(), "-o", "-"}; }},
                      DashCase{"Certificate",
                               [] { return Offscreen({CertificatePdf(), kToken + " Ada", "-o", "-"}); }}),
    kx::test::CaseName());

// As the current user, or as "nobody" under root (root may write anything): a 0444 file
// is refused and stays as it was.
TEST_F(OutputProgramsTest, ReadOnlyTargetIsRefusedForAnUnprivilegedUser) {
  // Root ignores mode bits, so under root the program must be run as another user through setpriv.
  if (geteuid() == 0) KX_REQUIRE_PROGRAM("setpriv");
  // The folder is opened to everyone, so the unprivileged user could create a file beside the
  // target. The refusal then has to come from the file's own 0444 mode.
  fs::permissions(dir_.path(), fs::perms::all);
  const fs::path target = dir_ / "readonly.pdf";
  WriteFile(target, "the user's previous document");
  // Giving the file to the unprivileged user shows that even its owner cannot write a 0444 file.
  ASSERT_EQ(chown(target.c_str(), kx::test::Unprivileged().uid, kx::test::Unprivileged().gid), 0);
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  const auto r = RunCommand(kx::test::AsUnprivileged({ReportPdf(), Sample(), "-o", target.string()}));
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Cannot create file \"" + target.string() + "\". Permission denied"));
  EXPECT_EQ(ReadFile(target), "the user's previous document");
  // Only the original name remains, so no temporary file was left behind.
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"readonly.pdf"}));
}

TEST_F(OutputProgramsTest, WritableFileInAFolderWithoutWriteRightIsWrittenInPlace) {
  if (geteuid() == 0) KX_REQUIRE_PROGRAM("setpriv");
  const fs::path target = dir_ / "mine.pdf";
  WriteFile(target, "old");
  ASSERT_EQ(chown(target.c_str(), kx::test::Unprivileged().uid, kx::test::Unprivileged().gid), 0);
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  // Not writable by its owner either: the program may run as the folder's owner.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  // The inode is recorded so that a rewrite in place can be told apart from a new file renamed
  // over the old one.
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  const auto r = RunCommand(kx::test::AsUnprivileged({ReportPdf(), Sample(), "-o", target.string()}));
  // The folder's write right is restored before the expectations, so TempDir can remove the folder
  // whichever check fails.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  // A rename would give the file a new inode, and the 0555 folder forbids creating one anyway, so
  // an equal inode means the existing file was rewritten.
  EXPECT_EQ(after.st_ino, before.st_ino);
  ExpectQpdfAccepts(target);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"mine.pdf"}));
}

TEST_F(OutputProgramsTest, FifoTargetIsWrittenDirectly) {
  const fs::path fifo = dir_ / "pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // The reader thread starts first because opening a FIFO for writing blocks until some process
  // opens it for reading.
  std::thread reader([&] { received = ReadFifo(fifo); });
  const auto r = RunCommand({ReportPdf(), Sample(), "-o", fifo.string()});
  reader.join();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The FIFO must still be a FIFO: a program that replaced it with a regular file would fail here.
  EXPECT_TRUE(fs::is_fifo(fifo));
  WriteFile(dir_ / "received.pdf", received);
  ExpectQpdfAccepts(dir_ / "received.pdf");
}

// A small tmpfs in a private mount namespace: the certificate (several megabytes) does
// not fit, and the first error, not a follow-up one, reaches the user.
TEST_F(OutputProgramsTest, FullDiskIsReportedWithTheFileName) {
  if (geteuid() != 0 || !kx::test::HaveProgram("unshare")) GTEST_SKIP() << "needs root and unshare";
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  const std::string target = (disk / "certificate.pdf").string();
  // The positional parameters are $1 the mount point, $2 the target, $3 the program and $4 the
  // token with the name. Exit code 77 marks a failed mount, which turns into a skip below.
  const std::string script =
      "mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 77\n"
      "printf 'the previous document' > \"$2\"\n"
      "before=$(sha256sum < \"$2\")\n"
      "\"$3\" \"$4\" -o \"$2\"; status=$?\n"
      "echo \"status=$status\"\n"
      "[ \"$(sha256sum < \"$2\")\" = \"$before\" ] && echo unchanged\n"
      "echo \"files=$(ls -A \"$1\" | tr '\\n' ' ')\"\n";
  // With private propagation, the tmpfs mount stays inside the unshared namespace and is gone when
  // sh exits.
  const auto r = RunCommand(Offscreen({"unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh",
                                       disk.string(), target, CertificatePdf(), kToken + " Ada"}));
  if (r.exit_code == 77) GTEST_SKIP() << "no tmpfs in a private mount namespace: " << r.out;
  EXPECT_THAT(r.out, HasSubstr("status=1\n"));
  EXPECT_THAT(r.out, HasSubstr("Cannot write file \"" + target + "\". No space left on device"));
  // The absence of "already closed" shows that the out-of-space error was reported, not a later
  // error from closing the file.
  EXPECT_THAT(r.out, Not(HasSubstr("already closed")));
  EXPECT_THAT(r.out, HasSubstr("unchanged\n"));
  // The trailing space comes from tr turning each newline into a space. The disk holds only the
  // target, so no temporary file is left.
  EXPECT_THAT(r.out, HasSubstr("files=certificate.pdf \n"));
}

}  // namespace
