/*
 * Sends bytes to a PdfOutput or, between Hold and Release, into held_. Offset reads from whichever
 * of the two is in use, so the offsets recorded by BeginObject are always positions in the final
 * document. Object numbers are one-based indices into offsets_: reserve a number, begin it once,
 * and let WriteEnd list them all.
 */
#include "pdf/document_writer.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace kx::pdf {

void DocumentWriter::Open(std::unique_ptr<PdfOutput> output) {
  output_ = std::move(output);
  offsets_.clear();
  holding_ = false;
  held_.clear();
}

void DocumentWriter::Hold() {
  // Held bytes must start at offset zero, or the held offsets would not match the document's.
  if (output_->Offset() != 0) throw std::logic_error("A document is held from its first byte");
  holding_ = true;
}

void DocumentWriter::Release() {
  holding_ = false;
  output_->Write(held_);
  // Swapping with an empty string frees the buffer's memory, which clear would keep.
  std::string().swap(held_);
}

void DocumentWriter::Commit() {
  // Moving the output out first leaves the writer closed even when Commit throws.
  auto output = std::move(output_);
  output->Commit();
}

void DocumentWriter::Abandon() noexcept {
  if (output_) output_->Abandon();
  output_.reset();
  holding_ = false;
  std::string().swap(held_);
}

std::uint32_t DocumentWriter::ReserveObject() {
  offsets_.push_back(0);
  // The number is the new size, so the first object is 1.
  return static_cast<std::uint32_t>(offsets_.size());
}

void DocumentWriter::BeginObject(std::uint32_t number) {
  std::uint64_t& offset = offsets_.at(number - 1);
  if (offset != 0) throw std::logic_error("PDF object " + std::to_string(number) + " was begun twice");
  offset = Offset();
}

void DocumentWriter::WriteEnd(const Dictionary& entries) {
  const std::uint64_t start = Offset();
  const std::uint32_t count = ObjectCount();
  // Entry 0 heads the free list with generation 65535.
  std::string table = "xref\r\n0 " + std::to_string(count + 1) + "\r\n0000000000 65535 f\r\n";
  table.reserve(table.size() + std::size_t{count} * 20);
  char entry[32];
  for (std::uint32_t n = 1; n <= count; ++n) {
    const std::uint64_t offset = offsets_[n - 1];
    // An entry pointing at the header would send a reader to the wrong bytes.
    if (offset == 0) throw std::logic_error("PDF object " + std::to_string(n) + " was numbered but never written");
    // Each entry is exactly 20 bytes, including CRLF.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n", static_cast<unsigned long long>(offset));
    table += entry;
  }
  Write(table);
  WriteLine("trailer");
  Dictionary trailer;
  // Size counts entry 0 as well.
  trailer.Integer("Size", std::int64_t{count} + 1).Append(entries);
  Write(trailer.Text());
  WriteLine("startxref");
  WriteLine(std::to_string(start));
  WriteLine("%%EOF");
}

}  // namespace kx::pdf
