#pragma once
// The document stream: bytes and lines, the offset of each object as it begins, and the
// cross-reference table and trailer that list them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_output.h"

namespace kx::pdf {

class DocumentWriter {
 public:
  void Open(std::unique_ptr<PdfOutput> output);
  bool is_open() const { return output_ != nullptr; }
  // Completes the output (renames a file into place) and forgets it.
  void Commit();
  // Drops the output after a failure.
  void Abandon() noexcept;
  // Whether dropping the output now leaves the target as it was (always while the
  // document is held), and whether a write failed.
  bool Withdrawable() const { return output_ && (holding_ || output_->Withdrawable()); }
  bool Broken() const { return output_ && output_->Broken(); }

  void Write(std::string_view bytes) {
    if (holding_) {
      held_ += bytes;
    } else {
      output_->Write(bytes);
    }
  }
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  std::uint64_t Offset() const { return holding_ ? held_.size() : output_->Offset(); }

  // Keeps the document in memory from its first byte until Release, for a signature
  // whose value depends on every byte around it.
  void Hold();
  std::string& held() { return held_; }
  // Sends what was held to the output.
  void Release();

  // Takes the next object number; the object may be written any time before the end.
  std::uint32_t ReserveObject();
  // Records that the object begins here. Each number begins once.
  void BeginObject(std::uint32_t number);
  std::uint32_t ObjectCount() const { return static_cast<std::uint32_t>(offsets_.size()); }
  std::uint64_t ObjectOffset(std::uint32_t number) const { return offsets_.at(number - 1); }

  // "xref" with an entry per object, "trailer" with /Size and then `entries`,
  // "startxref", the table's offset and "%%EOF". Every reserved object must have begun.
  void WriteEnd(const Dictionary& entries);

 private:
  std::unique_ptr<PdfOutput> output_;
  // Zero for a number not begun yet: offset 0 is the header, never an object.
  std::vector<std::uint64_t> offsets_;
  bool holding_ = false;
  std::string held_;
};

}  // namespace kx::pdf
