#pragma once
// Where a document's bytes go, counted so that every object's offset is known
// without seeking.
//
// A file is written to a temporary file beside the target and renamed over it only
// when the document is complete, so a failed export never replaces or damages the
// user's previous file. A caller's stream is written directly.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace kx::pdf {

class PdfOutput {
 public:
  virtual ~PdfOutput() = default;
  void Write(std::string_view bytes);
  std::uint64_t Offset() const { return offset_; }
  // The document is complete: flush and, for a file, put it in place.
  virtual void Commit() = 0;
  // The document failed: drop what was written (a caller's stream keeps it).
  virtual void Abandon() noexcept = 0;

 protected:
  virtual void Put(std::string_view bytes) = 0;

 private:
  std::uint64_t offset_ = 0;
};

// Creates the temporary file at once: a folder that does not exist or cannot be
// written raises PdfOutputError here, before anything is written.
std::unique_ptr<PdfOutput> OpenFileOutput(const std::string& path);
std::unique_ptr<PdfOutput> OpenStreamOutput(std::ostream& stream);

}  // namespace kx::pdf
