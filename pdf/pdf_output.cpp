#include "pdf/pdf_output.h"

#include "pdf/pdf_error.h"

namespace kx::pdf {

void PdfOutput::Write(std::string_view bytes) {
  Put(bytes);
  offset_ += bytes.size();
}

namespace {

// Offsets are positions in the caller's stream, which may already hold bytes; a
// stream that cannot tell its position (a pipe) counts from zero.
std::uint64_t StartOffset(std::ostream& stream) {
  const std::streamoff at = stream.tellp();
  return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

class StreamOutput final : public PdfOutput {
 public:
  explicit StreamOutput(std::ostream& stream) : PdfOutput(StartOffset(stream)), stream_(stream) {}
  void Commit() override {
    stream_.flush();
    Check();
  }
  void Abandon() noexcept override {}
  bool Withdrawable() const override { return false; }
  bool Broken() const override { return broken_; }

 protected:
  void Put(std::string_view bytes) override {
    stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check();
  }

 private:
  void Check() {
    if (stream_) return;
    broken_ = true;
    throw PdfOutputError("Cannot write to the output stream");
  }

  std::ostream& stream_;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<PdfOutput> OpenStreamOutput(std::ostream& stream) { return std::make_unique<StreamOutput>(stream); }

}  // namespace kx::pdf
