#pragma once
// Documents that appear in a folder only once complete, for runs that write many files
// into one folder (a batch, several batches at once, shards on several machines).
//
// A document is written into a part file: an unnamed file in the folder where the file
// system has them (O_TMPFILE), which nothing can outlive, else a hidden
// ".kx-part-XXXXXX.pdf". Either is locked (an open-file-description lock, which the
// system drops when the writer dies, even by SIGKILL) for as long as it is written.
// Complete, it takes its name in one step that never replaces a file it did not mean to,
// so a signal, a crash or a power cut leaves no empty or partial document under a real
// name, and two writers never take the same name.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace kx::pdf {

// What a new document in a folder is called.
struct NewFileNames {
  std::string folder;
  // The file names to try, in order, from attempt 0; "" when there is none left.
  std::function<std::string(int attempt)> name;
  // Rename over the first name instead: a file there is replaced, a symbolic link there is
  // replaced itself (never followed), a folder there fails.
  bool replace = false;
};

struct PartFile {
  int fd = -1;
  std::string name;  // "" for an unnamed file
};

// Creates and locks a part file in the folder `dir_fd` with `mode` (before the umask);
// fd -1 with errno set on failure.
PartFile CreatePartFile(int dir_fd, mode_t mode);

// Gives the complete part file its name from `names` (see NewFileNames) and stores it in
// `taken`. Returns 0, or the errno of the failure, with the part file left as it was (still
// to be removed with DropPartFile). The descriptor stays open.
int NamePartFile(int dir_fd, const PartFile& part, const NewFileNames& names, std::string* taken);

// Removes a named part file that did not become a document.
void DropPartFile(int dir_fd, const PartFile& part) noexcept;

// Part files a dead writer left in `folder`: those of our own naming whose lock nobody
// holds. Returns how many were removed; a folder that cannot be read removes none.
std::size_t RemoveAbandonedPartFiles(const std::string& folder);

// Whether `file_name` is of the part files' naming.
bool IsPartFileName(const std::string& file_name);

}  // namespace kx::pdf
