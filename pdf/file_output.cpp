// The file side of PdfOutput: which way a target is written, and the careful
// replace of a regular file.

#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_error.h"
#include "pdf/pdf_output.h"
#include "pdf/temp_file_guard.h"

namespace kx::pdf {

namespace {

std::string Reason(int error) { return std::strerror(error); }

[[noreturn]] void CreationError(const std::string& path, int error) {
  throw PdfOutputError("Cannot create file \"" + path + "\". " + Reason(error));
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the name they finally lead to, which need not
// exist yet (a dangling link creates the file it names, as the shell's ">" does).
std::string FollowLinks(const std::string& user_path) {
  std::string path = user_path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> link(PATH_MAX);
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) CreationError(user_path, errno);
    if (static_cast<size_t>(n) >= link.size()) CreationError(user_path, ENAMETOOLONG);
    const std::string next(link.data(), static_cast<size_t>(n));
    path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
  }
  CreationError(user_path, ELOOP);
}

// Makes the temporary file beside `target`; -1 with errno set when the folder does not allow it.
int MakeTemporaryFile(const std::string& target, std::string* temp_path) {
  // Keep the temporary name within the file-name limit whatever the target's length.
  const std::string pattern = FolderOf(target) + "/." + BaseName(target).substr(0, 200) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) *temp_path = name.data();
  return fd;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int ConnectSocket(const std::string& target) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (target.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

class FileOutput final : public PdfOutput {
 public:
  enum class Kind {
    kReplace,        // temporary file renamed over the target
    kRewriteLinked,  // temporary file copied into the target (keeps hard links)
    kInMemory,       // no temporary file possible: kept in memory, written over the target
    kDirect,         // not a regular file: written as it comes
  };

  // `temp_fd` and `temp_path`: the temporary file, when the kind has one; `target_fd`:
  // the target opened for writing, when it is written in place; `existing`: its status
  // when it exists.
  FileOutput(std::string path, std::string target, Kind kind, int temp_fd, std::string temp_path, int target_fd,
             const struct stat* existing)
      : path_(std::move(path)),
        target_(std::move(target)),
        kind_(kind),
        fd_(kind == Kind::kDirect ? target_fd : temp_fd),
        target_fd_(target_fd),
        temp_path_(std::move(temp_path)) {
    if (!temp_path_.empty()) guard_ = std::make_unique<TempFileGuard>(temp_path_);
    if (existing) {
      existing_ = *existing;
      existed_ = true;
    }
    buffer_.reserve(kBufferSize);
  }

  ~FileOutput() override { Drop(); }

  void Commit() override {
    if (!error_.empty()) throw PdfOutputError(error_);
    if (committed_) throw PdfOutputError("Cannot write file \"" + path_ + "\": it is already complete");
    switch (kind_) {
      case Kind::kReplace:
        FlushBuffer();
        SyncFile(fd_);
        KeepOwnerAndMode();
        CloseChecked(fd_);
        if (std::rename(temp_path_.c_str(), target_.c_str()) != 0) Fail(errno);
        ForgetTemporaryFile();
        break;
      case Kind::kRewriteLinked:
        FlushBuffer();
        SyncFile(fd_);
        CopyTemporaryFileIntoTarget();
        CloseChecked(fd_);
        unlink(temp_path_.c_str());
        ForgetTemporaryFile();
        break;
      case Kind::kInMemory:
        rewriting_ = true;
        if (!spilled_) {
          if (ftruncate(target_fd_, 0) != 0) Fail(errno);
          WriteAll(target_fd_, buffer_);
          buffer_.clear();
        } else {
          FlushBuffer();
        }
        SyncFile(target_fd_);
        CloseChecked(target_fd_);
        break;
      case Kind::kDirect:
        FlushBuffer();
        CloseChecked(target_fd_);
        fd_ = -1;
        break;
    }
    committed_ = true;
  }

  void Abandon() noexcept override { Drop(); }

  bool Withdrawable() const override {
    if (kind_ == Kind::kDirect) return false;
    return kind_ != Kind::kInMemory || !spilled_;
  }

  bool Broken() const override { return !error_.empty(); }

 protected:
  void Put(std::string_view bytes) override {
    if (!error_.empty()) throw PdfOutputError(error_);
    if (committed_) throw PdfOutputError("Cannot write file \"" + path_ + "\": it is already complete");
    if (kind_ == Kind::kInMemory && !spilled_) {
      buffer_.append(bytes);
      if (buffer_.size() > kMemoryLimit) Spill();
      return;
    }
    if (buffer_.size() + bytes.size() > kBufferSize) FlushBuffer();
    if (bytes.size() >= kBufferSize) {
      WriteAll(fd_, bytes);
    } else {
      buffer_.append(bytes);
    }
  }

 private:
  static constexpr size_t kBufferSize = 1 << 16;
  // Beyond this a document that cannot have a temporary file is written in place as it comes.
  static constexpr size_t kMemoryLimit = size_t(256) << 20;

  void Spill() {
    rewriting_ = true;
    if (ftruncate(target_fd_, 0) != 0) Fail(errno);
    spilled_ = true;
    fd_ = target_fd_;
    WriteAll(fd_, buffer_);
    buffer_.clear();
  }

  void FlushBuffer() {
    WriteAll(fd_, buffer_);
    buffer_.clear();
  }

  void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  // Delayed allocation and network file systems report a full disk only here.
  void SyncFile(int fd) {
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) Fail(errno);
  }

  void CloseChecked(int fd) {
    const int result = close(fd);
    const int error = errno;
    if (fd_ == fd) fd_ = -1;
    if (target_fd_ == fd) target_fd_ = -1;
    if (result != 0 && error != EINTR) Fail(error);
  }

  void KeepOwnerAndMode() {
    mode_t mode = NewFileMode();
    if (existed_) {
      mode = existing_.st_mode & 07777;
      if (existing_.st_uid != geteuid() || existing_.st_gid != getegid()) {
        if (fchown(fd_, existing_.st_uid, existing_.st_gid) != 0) {
          // Not allowed to give the file away: keep at least the group when we may,
          // and never carry set-id bits over to a file with another owner.
          mode &= ~mode_t(S_ISUID | S_ISGID);
          if (fchown(fd_, static_cast<uid_t>(-1), existing_.st_gid) == 0 && existing_.st_mode & S_ISGID) {
            mode |= S_ISGID;
          }
        }
      }
    }
    if (fchmod(fd_, mode) != 0) Fail(errno);
  }

  void CopyTemporaryFileIntoTarget() {
    if (lseek(fd_, 0, SEEK_SET) < 0) Fail(errno);
    if (ftruncate(target_fd_, 0) != 0) Fail(errno);
    rewriting_ = true;
    std::vector<char> chunk(kBufferSize);
    for (;;) {
      const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      if (n == 0) break;
      WriteAll(target_fd_, std::string_view(chunk.data(), static_cast<size_t>(n)));
    }
    SyncFile(target_fd_);
    CloseChecked(target_fd_);
    rewriting_ = false;
  }

  void ForgetTemporaryFile() {
    temp_path_.clear();
    guard_.reset();
  }

  [[noreturn]] void Fail(int error) {
    error_ = "Cannot write file \"" + path_ + "\". " + Reason(error);
    if (rewriting_) error_ += " The file was only partly rewritten.";
    Drop();
    throw PdfOutputError(error_);
  }

  // Closes everything and removes the temporary file; the target is left as it is.
  void Drop() noexcept {
    if (fd_ >= 0 && fd_ != target_fd_) close(fd_);
    if (target_fd_ >= 0) close(target_fd_);
    fd_ = target_fd_ = -1;
    if (!temp_path_.empty()) unlink(temp_path_.c_str());
    ForgetTemporaryFile();
    buffer_.clear();
    buffer_.shrink_to_fit();
  }

  std::string path_;    // as the user gave it: every message names it
  std::string target_;  // the file really written, after links
  Kind kind_;
  int fd_ = -1;
  int target_fd_ = -1;
  std::string temp_path_;
  std::unique_ptr<TempFileGuard> guard_;
  std::string buffer_;
  bool spilled_ = false;
  bool rewriting_ = false;  // the target is being overwritten: a failure now damages it
  bool committed_ = false;
  bool existed_ = false;
  struct stat existing_ {};
  std::string error_;
};

std::unique_ptr<PdfOutput> OpenDirect(const std::string& path, const std::string& target, const struct stat& st) {
  const int fd = S_ISSOCK(st.st_mode) ? ConnectSocket(target)
                                      : open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) CreationError(path, errno);
  return std::make_unique<FileOutput>(path, target, FileOutput::Kind::kDirect, -1, "", fd, &st);
}

}  // namespace

std::unique_ptr<PdfOutput> OpenFileOutput(const std::string& path) {
  using Kind = FileOutput::Kind;
  if (path.empty()) CreationError(path, ENOENT);
  const std::string target = FollowLinks(path);
  std::string temp_path;

  struct stat st {};
  if (stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) CreationError(path, errno);
    const int temp = MakeTemporaryFile(target, &temp_path);
    if (temp < 0) CreationError(path, errno);
    return std::make_unique<FileOutput>(path, target, Kind::kReplace, temp, temp_path, -1, nullptr);
  }
  if (S_ISDIR(st.st_mode)) CreationError(path, EISDIR);
  if (!S_ISREG(st.st_mode)) return OpenDirect(path, target, st);

  // Opening the target for writing asks the system whether this user may replace it;
  // nothing is truncated yet. O_NONBLOCK: a FIFO put there meanwhile must not hang us.
  const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) CreationError(path, errno);
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    CreationError(path, error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return OpenDirect(path, target, st);
  }

  const int temp = MakeTemporaryFile(target, &temp_path);
  if (temp < 0) {
    const int error = errno;
    if (error != EACCES && error != EPERM) {
      close(fd);
      CreationError(path, error);
    }
    return std::make_unique<FileOutput>(path, target, Kind::kInMemory, -1, "", fd, &st);
  }
  if (st.st_nlink > 1) return std::make_unique<FileOutput>(path, target, Kind::kRewriteLinked, temp, temp_path, fd, &st);
  close(fd);
  return std::make_unique<FileOutput>(path, target, Kind::kReplace, temp, temp_path, -1, &st);
}

}  // namespace kx::pdf
