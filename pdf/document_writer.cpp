#include "pdf/document_writer.h"

namespace kx::pdf {

void DocumentWriter::Open(std::unique_ptr<PdfOutput> output) {
  output_ = std::move(output);
  xref_.clear();
}

void DocumentWriter::Commit() {
  auto output = std::move(output_);
  output->Commit();
}

void DocumentWriter::Abandon() noexcept {
  if (output_) output_->Abandon();
  output_.reset();
}

std::uint32_t DocumentWriter::NewObject() {
  xref_.push_back(output_->Offset());
  return static_cast<std::uint32_t>(xref_.size());
}

void DocumentWriter::SetObjectOffset(std::uint32_t number) { xref_.at(number - 1) = output_->Offset(); }

}  // namespace kx::pdf
