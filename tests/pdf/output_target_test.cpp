// Where an export's file goes: links, modes, owners, hard links, FIFOs, sockets and
// devices, targets the user may not write, folders without room for a temporary file,
// failures inside the page loop, signals, and offsets in a caller's stream.
//
// Cases that depend on permissions run in a child process as an unprivileged user: the
// current user, or "nobody" when the tests run as root (root ignores permissions).

#include <fcntl.h>
#include <grp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "pdf/pdf_error.h"
#include "pdf/pdf_output.h"
#include "report/report_error.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/case_name.h"
#include "tests/support/test_support.h"
#include "tests/support/unprivileged.h"

namespace kx::pdf {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using test::AddView;
using test::MakeReport;
using test::ReadFifo;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

struct Outcome {
  bool ok = false;
  std::string error;  // what the engine's error report showed
};

// Exports a small report of `pages` pages to `path`.
Outcome ExportFile(const std::string& path, int pages = 2, const std::function<void(report::Report&)>& extra = {}) {
  auto r = MakeReport(pages);
  for (int i = 0; i < pages; ++i) AddView<report::LineView>(*r, i, 0, 0, 10, 0).name = "line" + std::to_string(i + 1);
  if (extra) extra(*r);
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.filter().file_name = path;
  Outcome outcome;
  report::ExportEnvironment env;
  env.show_error = [&](const std::string&, const std::string& text) { outcome.error = text; };
  try {
    outcome.ok = report::ExportReport(*r, e, env);
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  return outcome;
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

::testing::AssertionResult IsPdf(const fs::path& file) {
  const std::string bytes = ReadFile(file);
  if (bytes.starts_with("%PDF-1.5") && bytes.ends_with("%%EOF\r\n")) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << file << " is not a whole document: " << bytes.size()
                                       << " bytes beginning with \"" << bytes.substr(0, 16) << "\"";
}

// Runs `body` in a child process, as the unprivileged user when asked; the child's text comes back
// through a pipe so that the parent can show it. Returns the child's exit status, or
// 128 + signal when a signal ended it.
struct ChildResult {
  int status = -1;
  std::string text;
};
ChildResult InChild(const std::function<int(std::string&)>& body, bool as_nobody = false) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(pipe_fds[0]);
    const test::UnprivilegedUser user = test::Unprivileged();
    if (as_nobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
         setresuid(user.uid, user.uid, user.uid) != 0)) {
      _exit(99);
    }
    std::string text;
    const int status = body(text);
    (void)!write(pipe_fds[1], text.data(), text.size());
    _exit(status);
  }
  close(pipe_fds[1]);
  ChildResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.text.append(buffer, size_t(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void NeedRoot() {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
}

// --- targets that are not plain files -----------------------------------------------

struct LinkCase {
  const char* name;
  const char* link;  // the link's text, relative to the folder
  const char* real;  // the file it finally names
  bool real_exists;
  std::vector<std::string> top;  // what the folder holds afterwards
  size_t in_sub;                  // how many entries the subfolder holds afterwards
};

class SymbolicLinkTargetTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SymbolicLinkTargetTest, IsFollowedAndStaysALink) {
  const LinkCase& c = GetParam();
  TempDir dir;
  fs::create_directories(dir / "sub");
  if (c.real_exists) WriteFile(dir / c.real, "old");
  if (std::string(c.link) == "link2") fs::create_symlink("real.pdf", dir / "link2");
  fs::create_symlink(c.link, dir / "out.pdf");
  const Outcome outcome = ExportFile((dir / "out.pdf").string());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(fs::is_symlink(dir / "out.pdf"));
  EXPECT_EQ(fs::read_symlink(dir / "out.pdf"), c.link);
  EXPECT_TRUE(IsPdf(dir / c.real));
  // The temporary file was made beside the real file and renamed: nothing else is left.
  EXPECT_EQ(Listing(dir.path()), c.top);
  EXPECT_EQ(Listing(dir / "sub").size(), c.in_sub);
}

INSTANTIATE_TEST_SUITE_P(
    OutputTarget, SymbolicLinkTargetTest,
    ::testing::Values(LinkCase{"Beside", "real.pdf", "real.pdf", true, {"out.pdf", "real.pdf", "sub"}, 0},
                      LinkCase{"OtherFolder", "sub/real.pdf", "sub/real.pdf", true, {"out.pdf", "sub"}, 1},
                      LinkCase{"Chain", "link2", "real.pdf", true, {"link2", "out.pdf", "real.pdf", "sub"}, 0},
                      LinkCase{"Dangling", "sub/new.pdf", "sub/new.pdf", false, {"out.pdf", "sub"}, 1}),
    kx::test::CaseName());

TEST(OutputTargetTest, SymbolicLinkLoopIsRefusedWithTheSystemsReason) {
  TempDir dir;
  fs::create_symlink("b.pdf", dir / "a.pdf");
  fs::create_symlink("a.pdf", dir / "b.pdf");
  const Outcome outcome = ExportFile((dir / "a.pdf").string());
  EXPECT_FALSE(outcome.ok);
  EXPECT_THAT(outcome.error, HasSubstr("Cannot create file \"" + (dir / "a.pdf").string() +
                                       "\". Too many levels of symbolic "
                                       "links"));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

struct KeptModeCase {
  const char* name;
  mode_t mode;
  bool nobody;  // owned by nobody: root may hand the file to another owner; others keep their own
};

class ReplacedFileTest : public ::testing::TestWithParam<KeptModeCase> {};

TEST_P(ReplacedFileTest, KeepsItsModeAndOwner) {
  const KeptModeCase& c = GetParam();
  if (c.nobody && geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to another owner";
  const uid_t owner = c.nobody ? kNobody : geteuid();
  const gid_t group = c.nobody ? kNoGroup : getegid();
  TempDir dir;
  const fs::path target = dir / "keep.pdf";
  WriteFile(target, "old");
  // In this order: a change of owner clears the set-id bits.
  ASSERT_EQ(chown(target.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
  const Outcome outcome = ExportFile(target.string());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_TRUE(IsPdf(target));
}

INSTANTIATE_TEST_SUITE_P(OutputTarget, ReplacedFileTest,
                         ::testing::Values(KeptModeCase{"Private", 0600, false}, KeptModeCase{"GroupRead", 0640, false},
                                           KeptModeCase{"Executable", 0755, false},
                                           KeptModeCase{"OtherOwner", 0604, true},
                                           KeptModeCase{"OtherOwnersSetId", 06755, true}),
                         kx::test::CaseName());

// A set-id file replaced by an unprivileged user. Its own file keeps the bits its owner
// chose; a file of another user becomes the writer's new file, and a set-id bit must not
// come with it, or the writer would have made a program that runs as someone else.
struct SetIdCase {
  const char* name;
  bool others_file;  // owned by root (needs root to set up); else by the writer
  mode_t before;
  mode_t after;
};

class SetIdFileTest : public ::testing::TestWithParam<SetIdCase> {};

TEST_P(SetIdFileTest, IsReplacedWithoutGivingAwayItsOwnersRights) {
  const SetIdCase& c = GetParam();
  if (c.others_file && geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  const test::UnprivilegedUser writer = test::Unprivileged();
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path target = dir / "tool.pdf";
  WriteFile(target, "the previous file");
  if (!c.others_file) {
    ASSERT_EQ(chown(target.c_str(), writer.uid, writer.gid), 0);
  }
  ASSERT_EQ(chmod(target.c_str(), c.before), 0);
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  ASSERT_EQ(before.st_mode & 07777, c.before) << "the system dropped a set-id bit while setting up";
  const ChildResult child = InChild(
      [&](std::string& text) {
        const Outcome outcome = ExportFile(target.string());
        text = outcome.error;
        return outcome.ok ? 0 : 1;
      },
      true);
  fs::permissions(dir.path(), fs::perms::owner_all);
  ASSERT_EQ(child.status, 0) << child.text;
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, writer.uid);
  EXPECT_EQ(st.st_gid, writer.gid);
  EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << (st.st_mode & 07777);
  EXPECT_TRUE(IsPdf(target));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"tool.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(OutputTarget, SetIdFileTest,
                         ::testing::Values(SetIdCase{"WritersOwn", false, 06755, 06755},
                                           SetIdCase{"OthersSetUid", true, 04777, 0777},
                                           SetIdCase{"OthersSetGid", true, 02777, 0777},
                                           SetIdCase{"OthersBoth", true, 06766, 0766}),
                         kx::test::CaseName());

TEST(OutputTargetTest, NewFileGetsTheModeTheUmaskAllows) {
  TempDir dir;
  const mode_t previous = umask(027);
  const Outcome outcome = ExportFile((dir / "new.pdf").string());
  umask(previous);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  struct stat st {};
  ASSERT_EQ(stat((dir / "new.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file with two names is rewritten in place once the document is complete, so both
// names show the new document.
TEST(OutputTargetTest, HardLinksKeepSharingTheFile) {
  TempDir dir;
  WriteFile(dir / "a.pdf", "old");
  fs::create_hard_link(dir / "a.pdf", dir / "b.pdf");
  struct stat before {};
  ASSERT_EQ(stat((dir / "a.pdf").c_str(), &before), 0);
  const Outcome outcome = ExportFile((dir / "a.pdf").string());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  struct stat after {};
  ASSERT_EQ(stat((dir / "a.pdf").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_TRUE(IsPdf(dir / "b.pdf"));
  EXPECT_EQ(ReadFile(dir / "a.pdf"), ReadFile(dir / "b.pdf"));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

TEST(OutputTargetTest, HardLinkedFileIsUntouchedWhenTheExportFails) {
  TempDir dir;
  WriteFile(dir / "a.pdf", "old");
  fs::create_hard_link(dir / "a.pdf", dir / "b.pdf");
  const Outcome outcome = ExportFile((dir / "a.pdf").string(), 2, [](report::Report& r) {
    AddView<report::PictureView>(r, 1, 0, 0, 1e6, 10).name = "huge";
  });
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(ReadFile(dir / "b.pdf"), "old");
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

TEST(OutputTargetTest, FifoIsWrittenDirectlyAndStaysAFifo) {
  TempDir dir;
  const fs::path fifo = dir / "pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadFifo(fifo); });
  const Outcome outcome = ExportFile(fifo.string());
  reader.join();
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_THAT(received, StartsWith("%PDF-1.5")) << received.substr(0, 20);
  EXPECT_THAT(received, EndsWith("%%EOF\r\n"));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"pipe.pdf"}));
}

TEST(OutputTargetTest, SocketIsWrittenThroughAConnection) {
  TempDir dir;
  const fs::path path = dir / "sock.pdf";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  std::string received;
  std::thread reader([&] {
    pollfd wait{listener, POLLIN, 0};
    if (poll(&wait, 1, 60000) <= 0) return;  // no connection: the export failed
    const int fd = accept(listener, nullptr, nullptr);
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, size_t(n));
    close(fd);
  });
  const Outcome outcome = ExportFile(path.string());
  reader.join();
  close(listener);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(fs::is_socket(path));
  EXPECT_THAT(received, StartsWith("%PDF-1.5"));
  EXPECT_THAT(received, EndsWith("%%EOF\r\n"));
}

// A device node made in a private mount namespace on a tmpfs: the machine's /dev is never used.
TEST(OutputTargetTest, DeviceNodeIsWrittenDirectlyAndStaysADevice) {
  NeedRoot();
  TempDir dir;
  const ChildResult child = InChild([&](std::string& text) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=1m") != 0) {
      text = std::string("no private mount namespace: ") + std::strerror(errno);
      return 77;
    }
    const fs::path device = dir / "null.pdf";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
      text = std::string("mknod: ") + std::strerror(errno);
      return 77;
    }
    const Outcome outcome = ExportFile(device.string());
    struct stat st {};
    stat(device.c_str(), &st);
    text = outcome.error;
    if (!outcome.ok) return 1;
    if (!S_ISCHR(st.st_mode) || st.st_rdev != makedev(1, 3)) {
      text = "the device node was replaced";
      return 2;
    }
    if (Listing(dir.path()) != std::vector<std::string>{"null.pdf"}) {
      text = "a temporary file was left";
      return 3;
    }
    return 0;
  });
  if (child.status == 77) GTEST_SKIP() << child.text;
  EXPECT_EQ(child.status, 0) << child.text;
}

TEST(OutputTargetTest, FolderAsTargetIsRefused) {
  TempDir dir;
  fs::create_directories(dir / "folder.pdf");
  const Outcome outcome = ExportFile((dir / "folder.pdf").string());
  EXPECT_FALSE(outcome.ok);
  EXPECT_THAT(outcome.error, HasSubstr("Cannot create file \"" + (dir / "folder.pdf").string() + "\". Is a directory"));
  EXPECT_TRUE(fs::is_empty(dir / "folder.pdf"));
}

// --- permissions, as an unprivileged user -------------------------------------------


// Exports to `target` as user nobody; the child's status is 0 when the export was
// refused, and its text is the error shown.
ChildResult RefusedAsNobody(const fs::path& target) {
  return InChild(
      [&](std::string& text) {
        const Outcome outcome = ExportFile(target.string());
        text = outcome.error;
        return outcome.ok ? 1 : 0;
      },
      true);
}

TEST(OutputTargetTest, ReadOnlyTargetIsRefusedAndUnchanged) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path target = dir / "readonly.pdf";
  WriteFile(target, "the user's previous document");
  ASSERT_EQ(chown(target.c_str(), test::Unprivileged().uid, test::Unprivileged().gid), 0);
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  const ChildResult child = RefusedAsNobody(target);
  EXPECT_EQ(child.status, 0) << "the export should have been refused: " << child.text;
  EXPECT_EQ(child.text, "The following error(s) have occured:\nCannot create file \"" + target.string() + "\". Permission denied");
  EXPECT_EQ(ReadFile(target), "the user's previous document");
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"readonly.pdf"}));
}

// The folder may not be written (no temporary file, no rename) but the file may: the
// document is written over the file, and only once it is complete.
struct InPlaceCase {
  const char* name;
  bool fail;  // the export fails inside its second page
};

class WritableFileInALockedFolderTest : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(WritableFileInALockedFolderTest, IsWrittenInPlace) {
  const InPlaceCase& c = GetParam();
  TempDir dir;
  const fs::path target = dir / "mine.pdf";
  WriteFile(target, "the user's previous document");
  ASSERT_EQ(chown(target.c_str(), test::Unprivileged().uid, test::Unprivileged().gid), 0);
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  // Not writable by its owner either: the test may run as the folder's owner.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  const ChildResult child = InChild(
      [&](std::string& text) {
        const Outcome outcome = ExportFile(target.string(), 2, [&](report::Report& r) {
          if (c.fail) AddView<report::PictureView>(r, 1, 0, 0, 1e6, 10).name = "huge";
        });
        text = outcome.error;
        return outcome.ok ? 0 : 1;
      },
      true);
  fs::permissions(dir.path(), fs::perms::owner_all);
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"mine.pdf"})) << c.name;
  if (c.fail) {
    EXPECT_EQ(child.status, 1) << c.name;
    EXPECT_THAT(child.text, HasSubstr("\"huge\" is too large"));
    EXPECT_EQ(ReadFile(target), "the user's previous document") << c.name;
  } else {
    EXPECT_EQ(child.status, 0) << child.text;
    EXPECT_TRUE(IsPdf(target));
  }
}

INSTANTIATE_TEST_SUITE_P(OutputTarget, WritableFileInALockedFolderTest,
                         ::testing::Values(InPlaceCase{"Success", false}, InPlaceCase{"Failure", true}),
                         kx::test::CaseName());

TEST(OutputTargetTest, NewFileInAFolderWithoutWriteRightIsACreationError) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
  const fs::path target = dir / "new.pdf";
  const ChildResult child = RefusedAsNobody(target);
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(child.status, 0) << child.text;
  EXPECT_EQ(child.text, "The following error(s) have occured:\nCannot create file \"" + target.string() + "\". Permission denied");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --- in-place writes that cannot finish ----------------------------------------------
//
// A file written over in place (it has two names, or its folder allows no temporary
// file) meets a size limit, a full disk, or a file system that cannot reserve room. Each
// is found before the first byte of the old file is touched: the export fails with a
// message, and the file keeps its bytes, its size and its blocks.

enum class Road { kHardLink, kLockedFolder };
enum class Obstacle { kNone, kSizeLimit, kFullDisk, kNoReservation };

struct InPlaceWriteCase {
  const char* name;
  Road road;
  Obstacle obstacle;
  const char* message;  // part of the error; empty when the export succeeds
};

constexpr char kPreviousDocument[] = "the user's previous document\n";
constexpr int kPages = 60;  // a document of some 20 KiB: several pages of memory

// Fills the file system of `folder` until only `free_pages` pages of 4 KiB are left.
bool LeaveFreePages(const fs::path& folder, std::uint64_t free_pages) {
  const fs::path filler = folder / "filler";
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string block(4096, 'x');
  off_t size = 0;
  while (write(fd, block.data(), block.size()) == ssize_t(block.size())) size += 4096;
  const bool ok = ftruncate(fd, size - off_t(free_pages) * 4096) == 0;
  close(fd);
  return ok;
}

// Runs the case in a child (its own mount namespace where it needs a file system of
// its own) and returns what the child saw as "key=value" lines, the error last.
std::map<std::string, std::string> RunInPlaceWrite(const InPlaceWriteCase& c, const fs::path& dir, int* status) {
  const ChildResult child = InChild([&](std::string& text) {
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    if (c.obstacle == Obstacle::kFullDisk || c.obstacle == Obstacle::kNoReservation) {
      const bool full = c.obstacle == Obstacle::kFullDisk;
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(full ? "tmpfs" : "ramfs", disk.c_str(), full ? "tmpfs" : "ramfs", 0, full ? "size=1m" : nullptr) != 0) {
        text = std::string("no private mount namespace with a small file system: ") + std::strerror(errno);
        return 77;
      }
    }
    // The document's length, made beforehand the same way.
    if (!ExportFile((disk / "probe.pdf").string(), kPages).ok) return 3;
    const auto length = fs::file_size(disk / "probe.pdf");
    fs::remove(disk / "probe.pdf");
    if (length <= 3 * 4096) {
      text = "the document is too small for the case: " + std::to_string(length) + " bytes";
      return 3;
    }
    const fs::path target = disk / "a.pdf";
    const test::UnprivilegedUser writer = test::Unprivileged();
    WriteFile(target, kPreviousDocument);
    if (c.road == Road::kHardLink) fs::create_hard_link(target, disk / "b.pdf");
    if (c.road == Road::kLockedFolder) {
      // The folder is not writable by its owner either: the writer may be its owner.
      if (chown(target.c_str(), writer.uid, writer.gid) != 0 || chmod(target.c_str(), 0644) != 0 ||
          chmod(disk.c_str(), 0555) != 0 || chmod(dir.c_str(), 0755) != 0) {
        return 4;
      }
    }
    if (c.obstacle == Obstacle::kFullDisk) {
      // Room for the temporary file of the hard-linked road, not for a second copy.
      const std::uint64_t pages = (length + 4095) / 4096;
      if (!LeaveFreePages(disk, c.road == Road::kHardLink ? pages + 1 : 1)) return 5;
    }
    if (c.obstacle == Obstacle::kSizeLimit) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{4096, 4096};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 6;
    }
    if (c.road == Road::kLockedFolder && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(writer.gid, writer.gid, writer.gid) != 0 ||
         setresuid(writer.uid, writer.uid, writer.uid) != 0)) {
      return 7;
    }
    struct stat before {};
    stat(target.c_str(), &before);
    const Outcome outcome = ExportFile(target.string(), kPages);
    struct stat after {};
    stat(target.c_str(), &after);
    std::string files;
    for (const auto& name : Listing(disk)) files += (name == "filler" ? "" : name + " ");
    text = "ok=" + std::to_string(outcome.ok) + "\nlength=" + std::to_string(length) +
           "\nsize=" + std::to_string(after.st_size) + "\nsame_inode=" + std::to_string(after.st_ino == before.st_ino) +
           "\nsame_owner_mode=" +
           std::to_string(after.st_uid == before.st_uid && after.st_gid == before.st_gid &&
                          after.st_mode == before.st_mode) +
           "\nsame_blocks=" + std::to_string(after.st_blocks == before.st_blocks) +
           "\npdf=" + std::to_string(IsPdf(target) ? 1 : 0) + "\nunchanged=" +
           std::to_string(ReadFile(target) == kPreviousDocument) + "\nfiles=" + files;
    if (c.road == Road::kHardLink) text += "\nlinks_agree=" + std::to_string(ReadFile(target) == ReadFile(disk / "b.pdf"));
    text += "\nerror=" + outcome.error;
    return 0;
  });
  *status = child.status;
  std::map<std::string, std::string> seen;
  std::istringstream lines(child.text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    if (key == "error") {
      seen[key] = child.text.substr(child.text.find("\nerror=") + 7);
      break;
    }
    seen[key] = line.substr(equals + 1);
  }
  if (child.status != 0) seen["error"] = child.text;
  return seen;
}

class InPlaceWriteTest : public ::testing::TestWithParam<InPlaceWriteCase> {};

TEST_P(InPlaceWriteTest, FindsWhatWouldStopItBeforeTheFileIsTouched) {
  const InPlaceWriteCase& c = GetParam();
  if ((c.obstacle == Obstacle::kFullDisk || c.obstacle == Obstacle::kNoReservation) && geteuid() != 0) {
    GTEST_SKIP() << "needs root to mount a small file system";
  }
  TempDir dir;
  int status = -1;
  auto seen = RunInPlaceWrite(c, dir.path(), &status);
  std::error_code ignored;
  fs::permissions(dir / "disk", fs::perms::owner_all, ignored);
  if (status == 77) GTEST_SKIP() << seen["error"];
  ASSERT_EQ(status, 0) << seen["error"];
  const std::string names = c.road == Road::kHardLink ? "a.pdf b.pdf " : "a.pdf ";
  EXPECT_EQ(seen["files"], names) << "a temporary file was left";
  EXPECT_EQ(seen["same_inode"], "1");
  EXPECT_EQ(seen["same_owner_mode"], "1");
  if (c.road == Road::kHardLink) {
    EXPECT_EQ(seen["links_agree"], "1");
  }
  if (c.obstacle == Obstacle::kNone) {
    EXPECT_EQ(seen["ok"], "1") << seen["error"];
    EXPECT_EQ(seen["pdf"], "1");
    EXPECT_EQ(seen["size"], seen["length"]);
    return;
  }
  EXPECT_EQ(seen["ok"], "0");
  EXPECT_THAT(seen["error"], HasSubstr("Cannot write file \"" + (dir / "disk" / "a.pdf").string() + "\"")) << c.name;
  EXPECT_THAT(seen["error"], HasSubstr(c.message));
  EXPECT_THAT(seen["error"], Not(HasSubstr("partly rewritten")));
  EXPECT_EQ(seen["unchanged"], "1") << "the previous document lost its bytes";
  EXPECT_EQ(seen["size"], std::to_string(sizeof kPreviousDocument - 1)) << "the file's length changed";
  EXPECT_EQ(seen["same_blocks"], "1") << "room reserved past the file's end was kept";
}

INSTANTIATE_TEST_SUITE_P(
    OutputTarget, InPlaceWriteTest,
    ::testing::Values(
        InPlaceWriteCase{"HardLinkUnderASizeLimit", Road::kHardLink, Obstacle::kSizeLimit,
                         "The document would be larger than the file size limit of 4 KiB"},
        InPlaceWriteCase{"LockedFolderUnderASizeLimit", Road::kLockedFolder, Obstacle::kSizeLimit,
                         "The document would be larger than the file size limit of 4 KiB"},
        InPlaceWriteCase{"HardLinkOnAFullDisk", Road::kHardLink, Obstacle::kFullDisk, "No space left on device"},
        InPlaceWriteCase{"LockedFolderOnAFullDisk", Road::kLockedFolder, Obstacle::kFullDisk,
                         "No space left on device"},
        InPlaceWriteCase{"HardLinkWithoutReservation", Road::kHardLink, Obstacle::kNoReservation,
                         "in place (it has more than one name): its file system cannot reserve room"},
        InPlaceWriteCase{"LockedFolderWithoutReservation", Road::kLockedFolder, Obstacle::kNoReservation,
                         "in place (its folder allows no temporary file): its file system cannot reserve room"},
        // The same roads where nothing stops them: the longer document fills the file.
        InPlaceWriteCase{"HardLinkWithRoom", Road::kHardLink, Obstacle::kNone, ""},
        InPlaceWriteCase{"LockedFolderWithRoom", Road::kLockedFolder, Obstacle::kNone, ""}),
    kx::test::CaseName());

// Written over in place, a file longer than the new document ends where the document does.
TEST(OutputTargetTest, HardLinkedFileLongerThanTheDocumentIsCutToIt) {
  TempDir dir;
  WriteFile(dir / "a.pdf", std::string(200000, 'x'));
  fs::create_hard_link(dir / "a.pdf", dir / "b.pdf");
  const Outcome outcome = ExportFile((dir / "a.pdf").string());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(IsPdf(dir / "b.pdf"));
  EXPECT_LT(fs::file_size(dir / "a.pdf"), 200000u);
  EXPECT_EQ(ReadFile(dir / "a.pdf").find('x' + std::string(20, 'x')), std::string::npos) << "old bytes are left";
}

// --- failures and signals during the export -----------------------------------------

struct FailingPageCase {
  const char* name;
  int failing_page;
};

class FailureInsideThePageLoopTest : public ::testing::TestWithParam<FailingPageCase> {};

TEST_P(FailureInsideThePageLoopTest, CommitsNothing) {
  TempDir dir;
  const fs::path target = dir / "certificate.pdf";
  WriteFile(target, "the user's previous document");
  const Outcome outcome = ExportFile(target.string(), 3, [&](report::Report& r) {
    AddView<report::PictureView>(r, GetParam().failing_page, 0, 0, 1e6, 10).name = "huge";
  });
  EXPECT_FALSE(outcome.ok);
  EXPECT_THAT(outcome.error,
              StartsWith("The following error(s) have occured:\nThe image of view \"huge\" is too large: "));
  EXPECT_EQ(ReadFile(target), "the user's previous document");
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"certificate.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(OutputTarget, FailureInsideThePageLoopTest,
                         ::testing::Values(FailingPageCase{"FirstPage", 0}, FailingPageCase{"SecondPage", 1},
                                           FailingPageCase{"LastPage", 2}),
                         kx::test::CaseName());

TEST(OutputTargetTest, CancelledExportKeepsThePagesSoFar) {
  class Cancelling : public PdfExport {
   public:
    void ExportObject(report::ReportObject& object) override {
      PdfExport::ExportObject(object);
      if (object.name == "line2") report->terminated = true;
    }
  };
  TempDir dir;
  const fs::path target = dir / "cancelled.pdf";
  WriteFile(target, "old");
  auto r = MakeReport(4);
  for (int i = 0; i < 4; ++i) AddView<report::LineView>(*r, i, 0, 0, 10, 0).name = "line" + std::to_string(i + 1);
  r->PrepareReport();
  Cancelling e;
  test::Quiet(e);
  e.filter().file_name = target.string();
  bool error_shown = false;
  report::ExportEnvironment env;
  env.show_error = [&](const std::string&, const std::string&) { error_shown = true; };
  EXPECT_TRUE(report::ExportReport(*r, e, env));
  EXPECT_FALSE(error_shown);
  const std::string pdf = ReadFile(target);
  EXPECT_THAT(pdf, HasSubstr("/Count 2\r\n"));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"cancelled.pdf"}));
}

// The signal arrives while the export is inside its second page, with the temporary
// file open: the file is removed and the signal ends the process as it would have.
TEST(OutputTargetTest, SignalsRemoveTheTemporaryFileAndEndTheProcess) {
  class Interrupted : public PdfExport {
   public:
    int signal_number = 0;
    void ExportObject(report::ReportObject& object) override {
      PdfExport::ExportObject(object);
      if (object.name == "line2") raise(signal_number);
    }
  };
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    const fs::path target = dir / "interrupted.pdf";
    WriteFile(target, "the user's previous document");
    const ChildResult child = InChild([&](std::string&) {
      auto r = MakeReport(3);
      for (int i = 0; i < 3; ++i) AddView<report::LineView>(*r, i, 0, 0, 10, 0).name = "line" + std::to_string(i + 1);
      r->PrepareReport();
      Interrupted e;
      test::Quiet(e);
      e.signal_number = signal_number;
      e.filter().file_name = target.string();
      report::ExportReport(*r, e);
      return 0;
    });
    EXPECT_EQ(child.status, 128 + signal_number) << strsignal(signal_number);
    EXPECT_EQ(ReadFile(target), "the user's previous document") << strsignal(signal_number);
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"interrupted.pdf"})) << strsignal(signal_number);
  }
}

// A signal the program ignores (nohup) or handles itself is left to it.
TEST(OutputTargetTest, IgnoredSignalDoesNotStopTheExport) {
  TempDir dir;
  const fs::path target = dir / "nohup.pdf";
  const ChildResult child = InChild([&](std::string& text) {
    signal(SIGHUP, SIG_IGN);
    auto r = MakeReport(2);
    AddView<report::LineView>(*r, 0, 0, 0, 10, 0).name = "line1";
    r->PrepareReport();
    class HangUp : public PdfExport {
     public:
      void ExportObject(report::ReportObject& object) override {
        PdfExport::ExportObject(object);
        if (object.name == "line1") raise(SIGHUP);
      }
    } e;
    test::Quiet(e);
    e.filter().file_name = target.string();
    const bool ok = report::ExportReport(*r, e);
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    if (after.sa_handler != SIG_IGN) text = "the ignored disposition was not restored";
    return ok && text.empty() ? 0 : 1;
  });
  EXPECT_EQ(child.status, 0) << child.text;
  EXPECT_TRUE(IsPdf(target));
}

// --- a caller's stream ---------------------------------------------------------------

// Offsets are positions in the stream, which already held bytes before the export.
TEST(OutputTargetTest, OffsetsInACallersStreamCountItsEarlierBytes) {
  for (const std::string& prefix : {std::string(), std::string("earlier bytes\n"), std::string(1000, 'x')}) {
    auto r = MakeReport(2);
    AddView<report::LineView>(*r, 0, 0, 0, 10, 0);
    r->PrepareReport();
    PdfExport e;
    test::Quiet(e);
    std::ostringstream out;
    out << prefix;
    e.filter().stream = &out;
    ASSERT_TRUE(report::ExportReport(*r, e));
    const std::string all = out.str();
    ASSERT_THAT(all, StartsWith(prefix + "%PDF-1.5\r\n"));

    std::smatch m;
    ASSERT_TRUE(std::regex_search(all, m, std::regex("startxref\r\n(\\d+)\r\n%%EOF\r\n$")));
    const size_t start_xref = std::stoul(m[1]);
    ASSERT_EQ(all.compare(start_xref, 6, "xref\r\n"), 0) << "startxref " << start_xref << " with prefix of "
                                                          << prefix.size();
    // Every in-use entry points at its own object's header.
    const std::string table = all.substr(start_xref);
    std::regex entry("(\\d{10}) 00000 n\r\n");
    int number = 0;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), entry); it != std::sregex_iterator(); ++it) {
      ++number;
      const size_t offset = std::stoul((*it)[1]);
      const std::string header = std::to_string(number) + " 0 obj";
      EXPECT_EQ(all.compare(offset, header.size(), header), 0) << "object " << number << " at " << offset;
    }
    EXPECT_GT(number, 4);
  }
}

}  // namespace
}  // namespace kx::pdf
