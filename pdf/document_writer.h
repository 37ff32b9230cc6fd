#pragma once
// The document stream: lines, raw bytes and object numbering with the offsets the
// cross-reference table needs.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  // Whether dropping the output now leaves the target as it was, and whether a write failed.
  bool Withdrawable() const { return output_ && output_->Withdrawable(); }
  bool Broken() const { return output_ && output_->Broken(); }

  void WriteText(std::string_view text) { output_->Write(text); }
  void WriteBytes(std::string_view bytes) { output_->Write(bytes); }
  void WriteLine(std::string_view text) {
    output_->Write(text);
    output_->Write("\r\n");
  }
  void WriteBytesLine(std::string_view bytes) { WriteLine(bytes); }

  std::uint64_t Offset() const { return output_->Offset(); }

  // Takes the next object number, recording the current offset (a placeholder for
  // objects numbered ahead of time).
  std::uint32_t NewObject();
  void SetObjectOffset(std::uint32_t number);
  std::uint32_t ObjectCount() const { return static_cast<std::uint32_t>(xref_.size()); }
  std::uint64_t ObjectOffset(std::uint32_t number) const { return xref_.at(number - 1); }
  void ClearObjects() { xref_.clear(); }

 private:
  std::unique_ptr<PdfOutput> output_;
  std::vector<std::uint64_t> xref_;
};

}  // namespace kx::pdf
