// Documents that appear in a folder only once complete: naming without replacing, the
// replacement of a link itself, and the removal of what a killed writer left.

#include "pdf/part_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "pdf/pdf_error.h"
#include "pdf/pdf_output.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test::Listing;
using test::ReadFile;
using test::WriteFile;

// Writes `bytes` as a new document named from `names`; returns the name it took.
std::string WriteNew(NewFileNames names, const std::string& bytes) {
  // Stays empty unless Commit runs, so a caller only ever sees a name that now holds the whole
  // document.
  std::string taken;
  auto output = OpenNewFileOutput(std::move(names), &taken);
  output->Write(bytes);
  output->Commit();
  return taken;
}

NewFileNames Names(const fs::path& folder, std::vector<std::string> list, bool replace = false) {
  NewFileNames names;
  names.folder = folder.string();
  names.replace = replace;
  // Attempt 0 is tried first and maps to list[0], attempt 1 to list[1], and so on; from attempt
  // list.size() on the lambda supplies no name from the list.
  names.name = [list](int attempt) { return attempt < int(list.size()) ? list[size_t(attempt)] : std::string(); };
  return names;
}

TEST(NewFileOutput, TakesTheFirstFreeNameAndReplacesNothing) {
  test::TempDir dir;
  WriteFile(dir / "a.pdf", "old a");
  fs::create_symlink(dir / "elsewhere.txt", dir / "b.pdf");  // dangling: must not be created through
  // a.pdf is taken by a file and b.pdf by a dangling link, so the third attempt, c.pdf, is the
  // first free name.
  EXPECT_EQ(WriteNew(Names(dir.path(), {"a.pdf", "b.pdf", "c.pdf"}), "new"), "c.pdf");
  EXPECT_EQ(ReadFile(dir / "a.pdf"), "old a");
  EXPECT_FALSE(fs::exists(dir / "elsewhere.txt"));
  EXPECT_EQ(ReadFile(dir / "c.pdf"), "new");
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
  // umask can only be read by setting it, so it is set to 0 and at once put back.
  const mode_t mask = umask(0);
  umask(mask);
  // New documents get 0666 less the umask: with a mask of 022 that is 0644.
  EXPECT_EQ(fs::status(dir / "c.pdf").permissions(), fs::perms(0666 & ~mask));
}

TEST(NewFileOutput, NothingIsThereUntilCommit) {
  test::TempDir dir;
  std::string taken;
  {
    auto output = OpenNewFileOutput(Names(dir.path(), {"a.pdf"}), &taken);
    output->Write(std::string(100000, 'x'));
    // Before Commit only part files may exist in the folder, never a.pdf itself.
    for (const std::string& file : Listing(dir.path())) EXPECT_TRUE(IsPartFileName(file)) << file;
    output->Abandon();
  }
  EXPECT_TRUE(Listing(dir.path()).empty());
  EXPECT_TRUE(taken.empty());
}

TEST(NewFileOutput, ReplacingReplacesALinkItselfAndNeverItsTarget) {
  test::TempDir dir;
  fs::create_directories(dir / "in");
  WriteFile(dir / "outside.txt", "not yours");
  fs::create_symlink(dir / "outside.txt", dir / "in" / "a.pdf");
  // With replace set, the link at a.pdf is swapped for a plain file rather than written through.
  EXPECT_EQ(WriteNew(Names(dir / "in", {"a.pdf"}, true), "new"), "a.pdf");
  EXPECT_EQ(ReadFile(dir / "outside.txt"), "not yours");
  EXPECT_FALSE(fs::is_symlink(dir / "in" / "a.pdf"));
  EXPECT_EQ(ReadFile(dir / "in" / "a.pdf"), "new");
  EXPECT_EQ(Listing(dir / "in"), std::set<std::string>{"a.pdf"});
}

TEST(NewFileOutput, AFolderUnderTheNameFailsAndLeavesNothing) {
  test::TempDir dir;
  fs::create_directories(dir / "a.pdf");
  std::string taken;
  auto output = OpenNewFileOutput(Names(dir.path(), {"a.pdf"}, true), &taken);
  output->Write("new");
  try {
    output->Commit();
    FAIL() << "a folder was replaced";
  } catch (const PdfOutputError& e) {
    EXPECT_THAT(e.what(), HasSubstr("a.pdf"));
  }
  // The failed Commit leaves neither a replaced folder nor a stray part file behind.
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"a.pdf"});
  EXPECT_TRUE(fs::is_directory(dir / "a.pdf"));
}

TEST(NewFileOutput, AMissingFolderIsACreationError) {
  test::TempDir dir;
  std::string taken;
  try {
    // The error comes from opening, before any Write, and names the full intended path along with
    // the system's error text.
    OpenNewFileOutput(Names(dir / "missing", {"a.pdf"}), &taken);
    FAIL() << "opened in a missing folder";
  } catch (const PdfOutputError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Cannot create file \"" + (dir / "missing" / "a.pdf").string() + "\""));
    EXPECT_THAT(e.what(), HasSubstr("No such file or directory"));
  }
}

TEST(PartFileNames, OnlyOurOwnNaming) {
  EXPECT_TRUE(IsPartFileName(".kx-part-a1B2c3.pdf"));
  // Each of these differs from the valid name in one way: no leading dot, five or seven
  // characters, a longer suffix, a slash, or another pattern entirely.
  for (const char* other : {"kx-part-a1B2c3.pdf", ".kx-part-a1B2c.pdf", ".kx-part-a1B2c3.pdff", ".kx-part-a1B/c3.pdf",
                            ".kx-part-a1B2c34.pdf", ".Kestrolux Certificate - A.pdf.x1y2z3"}) {
    EXPECT_FALSE(IsPartFileName(other)) << other;
  }
}

// A named part file, made and locked in a child that then waits to be told to go.
pid_t HoldPartFile(const fs::path& folder, int* told, std::string* name) {
  // The ready pipe carries the child's part-file name to the parent; the go pipe lets the parent
  // release the child.
  int ready[2], go[2];
  if (pipe(ready) != 0 || pipe(go) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int dir_fd = open(folder.c_str(), O_PATH | O_DIRECTORY);
    // The named kind, as on a file system without unnamed files.
    const std::string part = ".kx-part-Held01.pdf";
    // O_EXCL makes creation fail if the name already exists.
    const int fd = openat(dir_fd, part.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // An open-file-description lock lasts while this descriptor is open and is dropped when the
    // process dies, which is what marks a writer as alive.
    fcntl(fd, F_OFD_SETLK, &lock);
    (void)!write(ready[1], part.data(), part.size());
    char c;
    (void)!read(go[0], &c, 1);
    // _exit skips the exit handlers and destructors the child inherited from the test process.
    _exit(0);
  }
  close(ready[1]);
  close(go[0]);
  char buffer[64] = {};
  // Blocks until the child has sent its name; if the child fails first, n is 0 or less and the
  // name is empty.
  const ssize_t n = read(ready[0], buffer, sizeof buffer);
  close(ready[0]);
  *name = std::string(buffer, n > 0 ? size_t(n) : 0);
  *told = go[1];
  return pid;
}

TEST(AbandonedPartFiles, OnlyThoseOfADeadWriterGo) {
  test::TempDir dir;
  int told = -1;
  std::string held;
  const pid_t holder = HoldPartFile(dir.path(), &told, &held);
  ASSERT_GT(holder, 0);
  ASSERT_EQ(held, ".kx-part-Held01.pdf");
  // Left by writers that were killed: nobody holds their lock.
  WriteFile(dir / ".kx-part-Dead01.pdf", "half a document");
  WriteFile(dir / ".kx-part-Dead02.pdf", "");
  // Not ours, or not a file: never touched.
  WriteFile(dir / ".kx-part-Dead03.pdf.keep", "x");
  WriteFile(dir / "Kestrolux Certificate - A.pdf", "x");
  WriteFile(dir / "target.txt", "x");
  fs::create_symlink(dir / "target.txt", dir / ".kx-part-Link01.pdf");
  fs::create_directories(dir / ".kx-part-Fold01.pdf");

  // Only Dead01 and Dead02 go: Held01 is locked, and the others are a link, a folder, or names
  // outside the pattern.
  EXPECT_EQ(RemoveAbandonedPartFiles(dir.path().string()), 2u);
  EXPECT_EQ(Listing(dir.path()),
            (std::set<std::string>{".kx-part-Held01.pdf", ".kx-part-Dead03.pdf.keep", "Kestrolux Certificate - A.pdf",
                                   "target.txt", ".kx-part-Link01.pdf", ".kx-part-Fold01.pdf"}));
  EXPECT_EQ(ReadFile(dir / "target.txt"), "x");

  // Once its writer is killed, the held one goes too.
  kill(holder, SIGKILL);
  // Reaping the child ensures it is gone, and its lock with it, before counting again.
  waitpid(holder, nullptr, 0);
  close(told);
  EXPECT_EQ(RemoveAbandonedPartFiles(dir.path().string()), 1u);
  EXPECT_FALSE(fs::exists(dir / ".kx-part-Held01.pdf"));
}

TEST(AbandonedPartFiles, AFileBeingWrittenIsNeverRemoved) {
  test::TempDir dir;
  std::string taken;
  auto output = OpenNewFileOutput(Names(dir.path(), {"a.pdf"}, true), &taken);
  output->Write("part of it");
  // The open output holds its own part file's lock, so nothing in the folder counts as abandoned.
  EXPECT_EQ(RemoveAbandonedPartFiles(dir.path().string()), 0u);
  output->Write(", the rest");
  output->Commit();
  EXPECT_EQ(ReadFile(dir / "a.pdf"), "part of it, the rest");
  // A folder that does not exist yields a count of 0 rather than an error.
  EXPECT_EQ(RemoveAbandonedPartFiles((dir / "missing").string()), 0u);
}

}  // namespace
}  // namespace kx::pdf
