// The file side of PdfOutput: which way a target is written, and the careful
// replace of a regular file.

#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_error.h"
#include "pdf/part_files.h"
#include "pdf/pdf_output.h"
#include "pdf/temp_file_guard.h"
#include "platform/bounded_input.h"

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

// The largest file this process may make (RLIMIT_FSIZE); writing past it raises SIGXFSZ.
std::uint64_t FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
}

// A file with no name in the temporary folder, for a document too large for memory whose
// target's folder allows no temporary file; -1 with errno set when none can be made.
int MakeUnnamedFile(std::string* folder) {
  const char* tmpdir = std::getenv("TMPDIR");
  *folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
  const int fd = open(folder->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string pattern = *folder + "/.kx-pdf.XXXXXX";
  const int named = mkostemp(pattern.data(), O_CLOEXEC);
  if (named >= 0) unlink(pattern.c_str());
  return named;
}

// File systems that write a changed block elsewhere: overwriting a file needs free room
// as large as what is written, which reserving the file's own blocks does not give.
bool CopiesOnWrite(int fd) {
  constexpr std::uint32_t kBtrfs = 0x9123683E, kZfs = 0x2FC12FC1, kBcachefs = 0xCA451A4E;
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<std::uint32_t>(fs.f_type);
  return type == kBtrfs || type == kZfs || type == kBcachefs;
}

class FileOutput final : public PdfOutput {
 public:
  enum class Kind {
    kReplace,        // temporary file renamed over the target
    kRewriteLinked,  // temporary file copied into the target (keeps hard links)
    kInPlace,        // no temporary file beside it: kept in memory (or an unnamed file in the
                     // temporary folder), then written over the target
    kDirect,         // not a regular file: written as it comes
    kNewFile,        // a part file in a folder, named only when complete (see part_files.h)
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
        temp_path_(std::move(temp_path)),
        size_limit_(kind == Kind::kDirect ? UINT64_MAX : FileSizeLimit()) {
    if (!temp_path_.empty()) guard_ = std::make_unique<TempFileGuard>(temp_path_);
    if (existing) {
      existing_ = *existing;
      existed_ = true;
    }
    buffer_.reserve(kBufferSize);
  }

  // A new document in a folder: `dir_fd` is the folder, `part` the file written.
  FileOutput(std::string path, int dir_fd, const PartFile& part, NewFileNames names, std::string* taken)
      : FileOutput(std::move(path), names.folder, Kind::kNewFile, part.fd,
                   part.name.empty() ? std::string() : names.folder + "/" + part.name, -1, nullptr) {
    dir_fd_ = dir_fd;
    part_ = part;
    names_ = std::move(names);
    taken_ = taken;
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
        RewriteTarget();
        CloseChecked(fd_);
        unlink(temp_path_.c_str());
        ForgetTemporaryFile();
        break;
      case Kind::kInPlace:
        if (fd_ >= 0) FlushBuffer();
        RewriteTarget();
        if (fd_ >= 0) CloseChecked(fd_);
        break;
      case Kind::kDirect:
        FlushBuffer();
        CloseChecked(target_fd_);
        fd_ = -1;
        break;
      case Kind::kNewFile: {
        FlushBuffer();
        SyncFile(fd_);
        std::string taken;
        if (const int error = NamePartFile(dir_fd_, part_, names_, &taken); error != 0) Fail(error);
        // Named now: what remains is ours no more to remove.
        ForgetTemporaryFile();
        part_ = PartFile{};
        // An unnamed file is gone with its last descriptor: only now may it close.
        CloseChecked(fd_);
        close(dir_fd_);
        dir_fd_ = -1;
        if (taken_) *taken_ = taken;
        break;
      }
    }
    committed_ = true;
  }

  void Abandon() noexcept override { Drop(); }

  // Until Commit, no kind but kDirect has touched the target.
  bool Withdrawable() const override { return kind_ != Kind::kDirect; }

  bool Broken() const override { return !error_.empty(); }

 protected:
  void Put(std::string_view bytes) override {
    if (!error_.empty()) throw PdfOutputError(error_);
    if (committed_) throw PdfOutputError("Cannot write file \"" + path_ + "\": it is already complete");
    if (kind_ != Kind::kDirect) {
      // Found here, before a byte goes past the limit, rather than by SIGXFSZ.
      if (bytes.size() > size_limit_ - length_) FailTooLarge();
      length_ += bytes.size();
    }
    if (kind_ == Kind::kInPlace && fd_ < 0) {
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
  // Beyond this a document that cannot have a temporary file beside its target waits in
  // the temporary folder.
  static constexpr size_t kMemoryLimit = size_t(256) << 20;

  void Spill() {
    std::string folder;
    const int fd = MakeUnnamedFile(&folder);
    if (fd < 0) {
      FailWith("Cannot write file \"" + path_ + "\". Its folder allows no temporary file, and the document, larger than " +
               platform::SizeText(kMemoryLimit) + ", cannot wait in \"" + folder + "\" either: " + Reason(errno) +
               ". The file was left as it was.");
    }
    fd_ = fd;
    FlushBuffer();
    buffer_.shrink_to_fit();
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

  // Writes the complete document over the target, which keeps its inode, links, owner and
  // mode. The room for it is reserved first, so that a full disk, a quota or a size limit
  // is found while the file is still as it was.
  void RewriteTarget() {
    Reserve();
    rewriting_ = true;
    if (fd_ < 0) {
      WriteAllAt(target_fd_, buffer_, 0);
      buffer_.clear();
    } else {
      std::vector<char> chunk(kBufferSize);
      for (std::uint64_t at = 0;;) {
        const ssize_t n = ::pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(at));
        if (n < 0) {
          if (errno == EINTR) continue;
          Fail(errno);
        }
        if (n == 0) break;
        WriteAllAt(target_fd_, std::string_view(chunk.data(), static_cast<size_t>(n)), at);
        at += static_cast<std::uint64_t>(n);
      }
    }
    if (ftruncate(target_fd_, static_cast<off_t>(length_)) != 0) Fail(errno);
    SyncFile(target_fd_);
    CloseChecked(target_fd_);
    rewriting_ = false;
  }

  // Allocates the whole new length in the target without changing its size or content;
  // on failure whatever was allocated past its end is given back.
  void Reserve() {
    struct stat now {};
    if (fstat(target_fd_, &now) != 0) Fail(errno);
    const std::uint64_t old_size = static_cast<std::uint64_t>(now.st_size);
    if (length_ == 0) return;
    int result;
    do {
      result = fallocate(target_fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length_));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int error = errno;
      if (length_ > old_size) {
        fallocate(target_fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(old_size),
                  static_cast<off_t>(length_ - old_size));
      }
      if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) {
        FailWith("Cannot write file \"" + path_ + "\" in place (" + InPlaceCause() +
                 "): its file system cannot reserve room for the new document before the old one is "
                 "overwritten, and a failure half-way would leave the file damaged. The file was left as it was.");
      }
      Fail(error);
    }
    if (CopiesOnWrite(target_fd_)) {
      struct statvfs disk {};
      if (fstatvfs(target_fd_, &disk) == 0 &&
          static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < length_) {
        if (length_ > old_size) {
          fallocate(target_fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(old_size),
                    static_cast<off_t>(length_ - old_size));
        }
        Fail(ENOSPC);
      }
    }
  }

  std::string InPlaceCause() const {
    return kind_ == Kind::kRewriteLinked ? "it has more than one name" : "its folder allows no temporary file";
  }

  void WriteAllAt(int fd, std::string_view bytes, std::uint64_t at) {
    while (!bytes.empty()) {
      const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      bytes.remove_prefix(static_cast<size_t>(n));
      at += static_cast<std::uint64_t>(n);
    }
  }

  [[noreturn]] void FailTooLarge() {
    FailWith("Cannot write file \"" + path_ + "\". The document would be larger than the file size limit of " +
             platform::SizeText(static_cast<size_t>(size_limit_)) + " (ulimit -f). The file was left as it was.");
  }

  void ForgetTemporaryFile() {
    temp_path_.clear();
    guard_.reset();
  }

  [[noreturn]] void Fail(int error) {
    error_ = "Cannot write file \"" + path_ + "\". " + Reason(error);
    if (rewriting_) error_ += ". The file was only partly rewritten.";
    Drop();
    throw PdfOutputError(error_);
  }

  [[noreturn]] void FailWith(std::string message) {
    error_ = std::move(message);
    Drop();
    throw PdfOutputError(error_);
  }

  // Closes everything and removes the temporary file; the target is left as it is.
  void Drop() noexcept {
    if (fd_ >= 0 && fd_ != target_fd_) close(fd_);
    if (target_fd_ >= 0) close(target_fd_);
    fd_ = target_fd_ = -1;
    if (!temp_path_.empty()) {
      if (dir_fd_ >= 0) {
        DropPartFile(dir_fd_, part_);
      } else {
        unlink(temp_path_.c_str());
      }
    }
    if (dir_fd_ >= 0) close(dir_fd_);
    dir_fd_ = -1;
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
  std::uint64_t size_limit_;
  std::uint64_t length_ = 0;  // bytes put so far: the document's length once complete
  bool rewriting_ = false;  // the target is being overwritten: a failure now damages it
  bool committed_ = false;
  bool existed_ = false;
  struct stat existing_ {};
  std::string error_;
  // kNewFile only.
  int dir_fd_ = -1;
  PartFile part_;
  NewFileNames names_;
  std::string* taken_ = nullptr;
};

std::unique_ptr<PdfOutput> OpenDirect(const std::string& path, const std::string& target, const struct stat& st) {
  const int fd = S_ISSOCK(st.st_mode) ? ConnectSocket(target)
                                      : open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) CreationError(path, errno);
  return std::make_unique<FileOutput>(path, target, FileOutput::Kind::kDirect, -1, "", fd, &st);
}

}  // namespace

std::unique_ptr<PdfOutput> OpenNewFileOutput(NewFileNames names, std::string* taken) {
  const std::string first = names.name ? names.name(0) : std::string();
  const std::string path = names.folder + "/" + first;
  if (first.empty()) CreationError(path, ENOENT);
  const int dir_fd = open(names.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) CreationError(path, errno);
  const PartFile part = CreatePartFile(dir_fd, 0666);
  if (part.fd < 0) {
    const int error = errno;
    close(dir_fd);
    // A folder that lets this user write its files but not add any: a regular file there
    // that is to be replaced can still be written over in place, carefully.
    struct stat there {};
    if (names.replace && (error == EACCES || error == EPERM) && lstat(path.c_str(), &there) == 0 &&
        S_ISREG(there.st_mode)) {
      if (taken) *taken = first;
      return OpenFileOutput(path);
    }
    CreationError(path, error);
  }
  return std::make_unique<FileOutput>(path, dir_fd, part, std::move(names), taken);
}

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
    return std::make_unique<FileOutput>(path, target, Kind::kInPlace, -1, "", fd, &st);
  }
  if (st.st_nlink > 1) return std::make_unique<FileOutput>(path, target, Kind::kRewriteLinked, temp, temp_path, fd, &st);
  close(fd);
  return std::make_unique<FileOutput>(path, target, Kind::kReplace, temp, temp_path, -1, &st);
}

}  // namespace kx::pdf
