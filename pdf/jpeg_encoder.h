#pragma once
// Baseline colour JPEG of 24-bit RGB rows, fed in as many pieces as the caller
// likes: the stream is the same whatever the pieces, so a bitmap can be encoded
// a band of rows at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kx::pdf {

// Growable output memory, kept by its owner from one image to the next so that
// repeated exports neither allocate nor first-touch fresh pages.
class JpegBuffer {
 public:
  std::string_view view() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }
  std::size_t capacity() const { return capacity_; }
  // Drops the memory when it is larger than `keep` bytes.
  void Trim(std::size_t keep);

 private:
  friend class JpegEncoder;
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// One encoding. libjpeg's defaults (4:2:0, Huffman standard tables, no progressive
// mode), the quality with baseline quantisation forced, three RGB components.
// Every failure raises PdfError.
class JpegEncoder {
 public:
  explicit JpegEncoder(JpegBuffer& out);
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  void Start(int width, int height, int quality);
  // `rows` rows of 3 * width bytes each, `stride` bytes apart.
  void WriteRows(const std::uint8_t* first_row, int rows, std::ptrdiff_t stride);
  // Completes the stream; it is then in the buffer's view().
  void Finish();

 private:
  void WriteRowPointers();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kx::pdf
