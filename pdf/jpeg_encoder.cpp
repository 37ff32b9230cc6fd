/*
 * Wraps libjpeg compression of RGB rows into a JpegBuffer that grows by doubling and is reused
 * across images. Each member that enters libjpeg first arms setjmp, so a libjpeg error or a failed
 * allocation longjmps back there and is thrown as PdfError. Calls go Start, any number of
 * WriteRows, then Finish.
 */
#include "pdf/jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "pdf/pdf_error.h"

namespace kx::pdf {

namespace {

constexpr std::size_t kFirstBufferSize = 64 * 1024;

}  // namespace

void JpegBuffer::Trim(std::size_t keep) {
  // Memory of at most keep bytes is kept. Larger memory is freed outright rather than shrunk, and
  // the next InitDestination allocates kFirstBufferSize again.
  if (capacity_ <= keep) return;
  data_.reset();
  capacity_ = size_ = 0;
}

// libjpeg reports failures through error_exit, which must not return: it jumps
// back into the member function that called libjpeg, which then throws. No C++
// object lives between the jump and its target, and the destination's growth
// never lets an exception cross libjpeg's C frames.
struct JpegEncoder::State {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  jpeg_destination_mgr destination{};
  std::jmp_buf jump;
  // ErrorExit fills this from libjpeg's formatted message, and Throw reads it.
  char message[JMSG_LENGTH_MAX] = {};
  bool created = false;
  bool out_of_memory = false;
  JpegBuffer* out = nullptr;
  std::vector<JSAMPROW> rows;
  std::size_t rows_written = 0;
  int quality = 90;

  static State& Of(j_common_ptr c) { return *static_cast<State*>(c->client_data); }

  static void ErrorExit(j_common_ptr c) {
    State& s = Of(c);
    (*c->err->format_message)(c, s.message);
    std::longjmp(s.jump, 1);
  }
  static void OutputMessage(j_common_ptr) {}  // warnings stay quiet

  static void InitDestination(j_compress_ptr c) {
    State& s = Of(reinterpret_cast<j_common_ptr>(c));
    JpegBuffer& b = *s.out;
    b.size_ = 0;
    // A buffer left from an earlier image is reused whole, so only the first image allocates.
    if (!b.data_) {
      b.data_.reset(new (std::nothrow) std::uint8_t[kFirstBufferSize]);
      b.capacity_ = b.data_ ? kFirstBufferSize : 0;
    }
    // jpeg_start_compress calls this, so the jump lands at Start's setjmp, which throws the
    // out-of-memory PdfError.
    if (!b.data_) s.FailOutOfMemory();
    c->dest->next_output_byte = b.data_.get();
    c->dest->free_in_buffer = b.capacity_;
  }

  static boolean EmptyOutputBuffer(j_compress_ptr c) {
    State& s = Of(reinterpret_cast<j_common_ptr>(c));
    JpegBuffer& b = *s.out;
    // libjpeg calls this only when the whole buffer is full.
    const std::size_t used = b.capacity_;
    // For example, a full 64 KiB buffer becomes 128 KiB: the first 64 KiB are copied and libjpeg
    // is given the upper half to fill.
    const std::size_t bigger = used * 2;
    std::uint8_t* grown = new (std::nothrow) std::uint8_t[bigger];
    if (!grown) s.FailOutOfMemory();
    std::memcpy(grown, b.data_.get(), used);
    b.data_.reset(grown);
    b.capacity_ = bigger;
    c->dest->next_output_byte = grown + used;
    c->dest->free_in_buffer = bigger - used;
    return TRUE;
  }

  static void TermDestination(j_compress_ptr c) {
    State& s = Of(reinterpret_cast<j_common_ptr>(c));
    // Bytes written are the capacity less what libjpeg left free: 128 KiB with 10 KiB free gives a
    // size of 118 KiB.
    s.out->size_ = s.out->capacity_ - c->dest->free_in_buffer;
  }

  [[noreturn]] void FailOutOfMemory() {
    out_of_memory = true;
    std::longjmp(jump, 1);
  }

  [[noreturn]] void Throw() const {
    if (out_of_memory) throw PdfError("Not enough memory for the JPEG stream of an image");
    throw PdfError(std::string("The image could not be encoded as JPEG: ") + message);
  }
};

JpegEncoder::JpegEncoder(JpegBuffer& out) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.out = &out;
  s.cinfo.err = jpeg_std_error(&s.error);
  s.error.error_exit = &State::ErrorExit;
  s.error.output_message = &State::OutputMessage;
  s.cinfo.client_data = &s;
  // jpeg_create_compress can fail only through ErrorExit. The jump returns here and the
  // constructor throws PdfError.
  if (setjmp(s.jump) != 0) s.Throw();
  jpeg_create_compress(&s.cinfo);
  s.created = true;
  s.destination.init_destination = &State::InitDestination;
  s.destination.empty_output_buffer = &State::EmptyOutputBuffer;
  s.destination.term_destination = &State::TermDestination;
  s.cinfo.dest = &s.destination;
}

JpegEncoder::~JpegEncoder() {
  if (state_->created) jpeg_destroy_compress(&state_->cinfo);
}

void JpegEncoder::Start(int width, int height, int quality) {
  state_->cinfo.image_width = static_cast<JDIMENSION>(width);
  state_->cinfo.image_height = static_cast<JDIMENSION>(height);
  state_->cinfo.input_components = 3;
  state_->cinfo.in_color_space = JCS_RGB;
  state_->quality = quality;
  if (setjmp(state_->jump) != 0) state_->Throw();
  jpeg_set_defaults(&state_->cinfo);
  jpeg_set_quality(&state_->cinfo, state_->quality, TRUE);
  jpeg_start_compress(&state_->cinfo, TRUE);
}

void JpegEncoder::WriteRows(const std::uint8_t* first_row, int rows, std::ptrdiff_t stride) {
  State& s = *state_;
  s.rows.resize(static_cast<std::size_t>(rows));
  // Row i starts stride bytes after row i-1: with a stride of 3000, the third row (i = 2) begins
  // 6000 bytes in.
  for (int i = 0; i < rows; ++i) s.rows[static_cast<std::size_t>(i)] = const_cast<JSAMPROW>(first_row + i * stride);
  s.rows_written = 0;
  WriteRowPointers();
}

// Kept apart from WriteRows so that no local lives across the jump.
void JpegEncoder::WriteRowPointers() {
  if (setjmp(state_->jump) != 0) state_->Throw();
  // jpeg_write_scanlines may take fewer rows than offered, so the loop goes on from rows_written
  // until all rows are in.
  while (state_->rows_written < state_->rows.size()) {
    const JDIMENSION n = jpeg_write_scanlines(&state_->cinfo, state_->rows.data() + state_->rows_written,
                                              static_cast<JDIMENSION>(state_->rows.size() - state_->rows_written));
    if (n == 0) break;  // only a suspending destination returns 0; ours never suspends
    state_->rows_written += n;
  }
}

void JpegEncoder::Finish() {
  if (setjmp(state_->jump) != 0) state_->Throw();
  // Writes the last data and the end marker, after which TermDestination sets the buffer's size.
  jpeg_finish_compress(&state_->cinfo);
}

}  // namespace kx::pdf
