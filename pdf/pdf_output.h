#pragma once
// Where a document's bytes go, counted so that every object's offset is known
// without seeking.
//
// A file is written as a careful editor saves: the document goes to a temporary file
// beside the file it replaces and is put in place only when it is complete, so a
// failed export leaves the user's previous file as it was. What the target is
// decides the details (see OpenFileOutput). A caller's stream is written directly.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "pdf/part_files.h"

namespace kx::pdf {

class PdfOutput {
 public:
  virtual ~PdfOutput() = default;
  void Write(std::string_view bytes);
  // The position of the next byte in the output (where the output began counts).
  std::uint64_t Offset() const { return offset_; }
  // The document is complete: flush and, for a file, put it in place.
  virtual void Commit() = 0;
  // The document failed: drop what was written where that is possible.
  virtual void Abandon() noexcept = 0;
  // True while Abandon would leave the target exactly as it was before the export.
  virtual bool Withdrawable() const = 0;
  // True after a write failed; every later write fails with the same message.
  virtual bool Broken() const = 0;

 protected:
  explicit PdfOutput(std::uint64_t start_offset = 0) : offset_(start_offset) {}
  virtual void Put(std::string_view bytes) = 0;

 private:
  std::uint64_t offset_;
};

// Opens `path` for a new document. A failure raises PdfOutputError with the creation
// error ("Cannot create file "path". reason") before anything is written.
//
// - Symbolic links are followed; the file they name is the one replaced, in its folder.
// - A regular file (or a new one) is replaced atomically by rename; it keeps its mode,
//   and its owner and group where the process may set them. A file the user may not
//   write is refused.
// - A regular file with more than one hard link is rewritten in place once the whole
//   document stands complete in the temporary file, so that every link sees it.
// - When no temporary file can be made in the target's folder (no right to write the
//   folder), the document is kept in memory (a very large one in an unnamed file in
//   $TMPDIR or /tmp) and written over the file at the end.
// - Before a file is written over, its whole new length is reserved on the disk
//   (fallocate) and checked against the file size limit (RLIMIT_FSIZE), so a full disk,
//   a quota or the limit leaves the file as it was. Where the file system cannot reserve
//   room, the in-place write is refused with the file left as it was.
// - A document larger than the file size limit fails with a message before any write
//   reaches the limit, whatever the target.
// - Anything else (a FIFO, a device, a socket) is written directly.
std::unique_ptr<PdfOutput> OpenFileOutput(const std::string& path);
std::unique_ptr<PdfOutput> OpenStreamOutput(std::ostream& stream);
// Opens a new document in `names.folder` that gets its name only when it is complete
// (see part_files.h); Commit stores the name it took in `taken`. Nothing in the folder is
// followed or replaced unless `names.replace` says so. Messages name the first name.
std::unique_ptr<PdfOutput> OpenNewFileOutput(NewFileNames names, std::string* taken);

}  // namespace kx::pdf
