#include "pdf/part_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kx::pdf {

namespace {

constexpr std::string_view kPrefix = ".kx-part-";
constexpr std::string_view kSuffix = ".pdf";
constexpr std::size_t kRandomLength = 6;

std::string RandomPartName() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLength] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the random source a counter still gives distinct names within this process;
    // creation with O_EXCL keeps other processes' names apart.
    static unsigned counter = 0;
    unsigned value = static_cast<unsigned>(getpid()) * 7919u + ++counter;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(value);
      value /= 62;
    }
  }
  std::string name(kPrefix);
  for (unsigned char b : bytes) name.push_back(kLetters[b % 62]);
  name += kSuffix;
  return name;
}

// An exclusive lock on the whole file, held by this open file description.
int LockWhole(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock);
}

bool UnnamedFilesLinkable() {
  // Naming an unnamed file goes through /proc, which a minimal container may lack.
  static const bool linkable = access("/proc/self/fd", X_OK) == 0;
  return linkable;
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Links the unnamed file `fd` under `name`; EEXIST when the name is taken.
int LinkUnnamed(int fd, int dir_fd, const std::string& name) {
  if (linkat(AT_FDCWD, ProcPath(fd).c_str(), dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// Renames `from` to `to` in the folder unless `to` exists; EEXIST when it does.
int RenameNoReplace(int dir_fd, const std::string& from, const std::string& to) {
  if (renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // No atomic rename without replacing here (some network file systems): a second link
  // fails on a taken name just the same.
  if (linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) == 0) {
    unlinkat(dir_fd, from.c_str(), 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  // Nor hard links (FAT): the name is claimed exclusively, empty for the moment of a rename.
  const int claim = openat(dir_fd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (claim < 0) return errno;
  close(claim);
  if (renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) == 0) return 0;
  const int error = errno;
  unlinkat(dir_fd, to.c_str(), 0);
  return error;
}

// Gives the unnamed file a hidden name of its own, so that it can be renamed over another.
int LinkUnnamedHidden(int fd, int dir_fd, std::string* hidden) {
  for (int tries = 0; tries < 100; ++tries) {
    *hidden = RandomPartName();
    const int error = LinkUnnamed(fd, dir_fd, *hidden);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

}  // namespace

bool IsPartFileName(const std::string& file_name) {
  if (file_name.size() != kPrefix.size() + kRandomLength + kSuffix.size()) return false;
  if (!file_name.starts_with(kPrefix) || !file_name.ends_with(kSuffix)) return false;
  for (std::size_t i = kPrefix.size(); i < kPrefix.size() + kRandomLength; ++i) {
    const char c = file_name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

PartFile CreatePartFile(int dir_fd, mode_t mode) {
  PartFile part;
  if (UnnamedFilesLinkable()) {
    part.fd = openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (part.fd >= 0) {
      LockWhole(part.fd, F_WRLCK);  // seen by a cleaner only while it holds a hidden name
      return part;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return part;
  }
  for (int tries = 0; tries < 100; ++tries) {
    part.name = RandomPartName();
    part.fd = openat(dir_fd, part.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (part.fd < 0) {
      if (errno == EEXIST) continue;
      part.name.clear();
      return part;
    }
    // A cleaner that found the file before we could lock it holds the lock and is about to
    // remove it: leave it that name and take another.
    if (LockWhole(part.fd, F_WRLCK) != 0 && (errno == EAGAIN || errno == EACCES)) {
      close(part.fd);
      part.fd = -1;
      continue;
    }
    return part;
  }
  part.name.clear();
  errno = EEXIST;
  return part;
}

int NamePartFile(int dir_fd, const PartFile& part, const NewFileNames& names, std::string* taken) {
  if (names.replace) {
    const std::string target = names.name(0);
    if (target.empty()) return EEXIST;
    std::string from = part.name;
    if (from.empty()) {
      if (const int error = LinkUnnamedHidden(part.fd, dir_fd, &from); error != 0) return error;
    }
    if (renameat(dir_fd, from.c_str(), dir_fd, target.c_str()) != 0) {
      const int error = errno;
      if (part.name.empty()) unlinkat(dir_fd, from.c_str(), 0);
      return error;
    }
    *taken = target;
    return 0;
  }
  for (int attempt = 0;; ++attempt) {
    const std::string target = names.name(attempt);
    if (target.empty()) return EEXIST;
    const int error = part.name.empty() ? LinkUnnamed(part.fd, dir_fd, target)
                                        : RenameNoReplace(dir_fd, part.name, target);
    if (error == 0) {
      *taken = target;
      return 0;
    }
    if (error != EEXIST) return error;
  }
}

void DropPartFile(int dir_fd, const PartFile& part) noexcept {
  if (!part.name.empty()) unlinkat(dir_fd, part.name.c_str(), 0);
}

std::size_t RemoveAbandonedPartFiles(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  const int dir_fd = dirfd(dir);
  std::size_t removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsPartFileName(name)) continue;
    const int fd = openat(dir_fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    // Held by a live writer (here or on another machine), or not provably ours: left alone.
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && LockWhole(fd, F_WRLCK) == 0 &&
        fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino && unlinkat(dir_fd, name.c_str(), 0) == 0) {
      ++removed;
    }
    close(fd);
  }
  closedir(dir);
  return removed;
}

}  // namespace kx::pdf
