// Where the single-instance guard meets other starts, and whom it believes.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/certificate_gui/single_instance.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_support.h"

namespace kx::app {
namespace {

namespace fs = std::filesystem;

constexpr char kCaption[] = "Kestrolux Certificate Printing Program";

// The socket and fallback names built below are expected to derive from this caption, so a change
// here changes every expected path.
int ModeOf(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets XDG_RUNTIME_DIR and TMPDIR for one test and restores them after.
class Environment {
 public:
  // Snapshots both variables at construction. A variable that was absent is stored as nullopt, so
  // the destructor unsets it instead of leaving an empty value behind.
  Environment() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
  }
  // Restores only the two snapshotted names, so Set or Unset on any other variable would outlive
  // the test.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  void Unset(const char* name) { unsetenv(name); }

 private:
  // Name and prior value of each variable, taken in the constructor.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Each test gets its own tree with a private runtime folder and a temporary folder that TMPDIR
// points to. Any fallback folder the guard makes therefore lands inside the tree and goes away
// with it.
class SingleInstanceGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureQApplication();
    fs::create_directories(runtime_);
    // Mode 0700 makes this a folder the first test expects the guard to accept, unlike the open
    // folder of the second test.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(temp_);
    env_.Set("TMPDIR", temp_.string());
  }

  // The user id in decimal, which both the socket name and the fallback folder name are expected
  // to end with.
  const std::string uid_ = std::to_string(getuid());
  test::TempDir dir_;
  // Built from dir_, so these must stay declared after it for dir_ to be initialised first.
  fs::path runtime_ = dir_ / "runtime";
  fs::path temp_ = dir_ / "tmp";
  // Declared last, so it is built after dir_ and before SetUp changes TMPDIR. It is also destroyed
  // first, restoring the variables while the tree still exists.
  Environment env_;
};

TEST_F(SingleInstanceGuardTest, SocketAndLockLiveInTheRuntimeFolder) {
  env_.Set("XDG_RUNTIME_DIR", runtime_.string());
  SingleInstanceGuard first(kCaption);
  EXPECT_EQ(first.folder().toStdString(), runtime_.string());
  // Expected socket path: the caption lower-cased with spaces turned to hyphens, then a hyphen and
  // the user id, inside the runtime folder. The lock file adds ".lock" to it.
  const std::string socket = (runtime_ / ("kestrolux-certificate-printing-program-" + uid_)).string();
  EXPECT_EQ(first.server_name().toStdString(), socket);
  EXPECT_EQ(first.lock_path().toStdString(), socket + ".lock");
  ASSERT_TRUE(first.TryBecomeFirst());
  EXPECT_TRUE(first.listening());
  EXPECT_TRUE(fs::is_socket(socket));

  // The spy is attached before the second guard starts, so a request sent during its
  // TryBecomeFirst is counted.
  QSignalSpy asked(&first, &SingleInstanceGuard::activationRequested);
  SingleInstanceGuard second(kCaption);
  EXPECT_FALSE(second.TryBecomeFirst()) << "the second start must find the first";
  // The request may already have arrived while the second start ran, or may still be queued; the
  // wait runs only if nothing was counted.
  EXPECT_TRUE(asked.count() > 0 || asked.wait(3000)) << "the first copy was not asked to come forward";
  EXPECT_FALSE(fs::exists(temp_ / ("kestrolux-" + uid_))) << "nothing goes to the shared temporary folder";
}

TEST_F(SingleInstanceGuardTest, WithoutAPrivateRuntimeFolderAFolderOfTheUsersOwnIsMade) {
  const fs::path open_runtime = dir_ / "open";
  fs::create_directories(open_runtime);
  fs::permissions(open_runtime, fs::perms::all, fs::perm_options::replace);
  const fs::path expected = temp_ / ("kestrolux-" + uid_);
  // Each case leaves XDG_RUNTIME_DIR unusable: unset, relative, mode 0777, or a path that does not
  // exist. Every one must fall back to the same folder under TMPDIR.
  const struct {
    const char* what;
    std::optional<std::string> runtime;
  } cases[] = {{"not set", std::nullopt}, {"relative", "runtime"}, {"open to others", open_runtime.string()},
               {"missing", (dir_ / "missing").string()}};
  for (const auto& c : cases) {
    if (c.runtime) {
      env_.Set("XDG_RUNTIME_DIR", *c.runtime);
    } else {
      env_.Unset("XDG_RUNTIME_DIR");
    }
    // After the first case the fallback folder already exists, so the later cases check that it is
    // reused and stays at 0700.
    SingleInstanceGuard guard(kCaption);
    EXPECT_EQ(guard.folder().toStdString(), expected.string()) << c.what;
    EXPECT_EQ(ModeOf(expected), 0700) << c.what;
    EXPECT_EQ(ModeOf(open_runtime), 0777) << c.what << ": the open folder is not touched";
  }
  // Ours but opened by someone: closed again before use.
  fs::permissions(expected, fs::perms::all, fs::perm_options::replace);
  env_.Unset("XDG_RUNTIME_DIR");
  // The folder is now 0777 but still belongs to the user, so it is expected to be reused with 0700
  // restored rather than refused.
  SingleInstanceGuard guard(kCaption);
  EXPECT_EQ(guard.folder().toStdString(), expected.string());
  EXPECT_EQ(ModeOf(expected), 0700);
}

TEST_F(SingleInstanceGuardTest, ALinkInPlaceOfThePrivateFolderIsNotFollowed) {
  env_.Unset("XDG_RUNTIME_DIR");
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
  // The link's target is a 0700 folder of the same user, so mode and owner checks on the target
  // alone would pass; only refusing the link keeps the guard out.
  fs::create_directory_symlink(elsewhere, temp_ / ("kestrolux-" + uid_));
  SingleInstanceGuard guard(kCaption);
  // An empty folder is how the guard reports that no usable place was found.
  EXPECT_TRUE(guard.folder().isEmpty()) << guard.folder().toStdString();
  EXPECT_TRUE(guard.TryBecomeFirst()) << "without a safe folder the copy runs on its own";
  EXPECT_FALSE(guard.listening());
  // Nothing was created through the link.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A user id other than the test's own, used as the owner of planted folders and as the foreign
// listener's identity; the tests using it run only as root.
constexpr uid_t kOtherUser = 65534;

TEST_F(SingleInstanceGuardTest, AFolderOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder that belongs to another user";
  env_.Unset("XDG_RUNTIME_DIR");
  const fs::path planted = temp_ / ("kestrolux-" + uid_);
  fs::create_directories(planted);
  // Mode 0777 and then a foreign owner: only ownership separates this from the previous test's
  // case, where the user's own opened folder is repaired.
  fs::permissions(planted, fs::perms::all, fs::perm_options::replace);
  ASSERT_EQ(chown(planted.c_str(), kOtherUser, kOtherUser), 0);
  SingleInstanceGuard guard(kCaption);
  EXPECT_TRUE(guard.folder().isEmpty()) << guard.folder().toStdString();
  EXPECT_TRUE(guard.TryBecomeFirst());
  EXPECT_FALSE(guard.listening());
  EXPECT_TRUE(fs::is_empty(planted));
}

// A listener of another user on the guard's socket name: it is not the first copy.
TEST_F(SingleInstanceGuardTest, AnAnswerFromAnotherUserIsNotBelieved) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  env_.Set("XDG_RUNTIME_DIR", runtime_.string());
  SingleInstanceGuard guard(kCaption);
  const std::string path = guard.server_name().toStdString();
  // sun_path must also hold a terminating zero. The address is zero-initialised, so a shorter path
  // stays terminated after copy, which writes no terminator itself.
  ASSERT_LT(path.size(), sizeof(sockaddr_un::sun_path));

  // The child writes one byte once it listens. The parent blocks on that byte, so the guard
  // connects only after the foreign listener exists.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    // bind runs before the identity changes, because the runtime folder is 0700 and owned by the
    // test's user, so the other user could not create the socket there.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(1);
    // The socket's credentials are the listener's at listen(): another user's.
    if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0 || listen(fd, 16) != 0) _exit(2);
    (void)!write(ready[1], "r", 1);
    // Answers every connection with a line, as a first copy might, until the parent kills it.
    for (;;) {
      const int peer = accept(fd, nullptr, nullptr);
      if (peer >= 0) (void)!write(peer, "ok\n", 3);
    }
  }
  // With the parent's write end closed, a child that exits before writing makes read return 0, so
  // the assertion fails instead of hanging.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user's listener did not start";
  close(ready[0]);

  // The guard is expected to reject the foreign answer and take the socket name itself, hence
  // listening below.
  EXPECT_TRUE(guard.TryBecomeFirst()) << "an answer from another user was taken for the first copy";
  EXPECT_TRUE(guard.listening());
  kill(child, SIGKILL);
  // Reaps the killed child so it does not linger as a zombie.
  waitpid(child, nullptr, 0);

  // The real first copy is still found by the next start of the same user.
  SingleInstanceGuard second(kCaption);
  // The second start is expected to reach the first guard, which is now the listener.
  EXPECT_FALSE(second.TryBecomeFirst());
}

}  // namespace
}  // namespace kx::app
