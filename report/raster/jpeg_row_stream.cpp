/*
 * Decodes a JPEG with libjpeg one row at a time and brings each row to the asked size by one of
 * three roads, chosen in Open. The first is libjpeg's own M/8 reduction alone, when it lands
 * exactly on the size. The second is the bilinear enlarger, fed from two buffered source rows. The
 * third is the area downscaler, fed from a ring of reduced rows. Every libjpeg call sits in a
 * small function that sets the jump point first, so an error_exit longjmp lands there as false.
 * Read hands out rows in order and closes the decoder after the last row or on failure.
 */
#include "report/raster/jpeg_row_stream.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <optional>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "report/raster/area_downscaler.h"
#include "report/raster/bilinear_upscaler.h"

namespace kx::report::raster {

namespace {

// Reduced rows kept at a time beyond this many bytes are not worth the general
// road's memory either; such extreme reductions go that way.
constexpr std::size_t kMaxReducedBytes = std::size_t{64} << 20;

// libjpeg's failures jump back to the function that called it, which holds no
// C++ object that the jump would skip.
struct Decompress {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  // Set by each wrapper just before its libjpeg call; ErrorExit jumps here, so it only holds a
  // valid point while that wrapper runs.
  std::jmp_buf jump;
  // True only once jpeg_create_decompress has returned, so the destructor never destroys a struct
  // libjpeg never set up.
  bool created = false;

  Decompress() = default;
  // client_data points at this very object, so it must not move or be copied; State keeps it
  // behind a unique_ptr, at a fixed address.
  Decompress(const Decompress&) = delete;
  Decompress& operator=(const Decompress&) = delete;
  ~Decompress() {
    if (created) jpeg_destroy_decompress(&info);
  }

  static void ErrorExit(j_common_ptr c) { std::longjmp(static_cast<Decompress*>(c->client_data)->jump, 1); }
  // Keeps libjpeg from writing its messages anywhere.
  static void Quiet(j_common_ptr) {}
};

bool IsJpeg(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

bool ReadHeader(Decompress& d, std::string_view bytes) {
  d.info.err = jpeg_std_error(&d.error);
  d.error.error_exit = &Decompress::ErrorExit;
  d.error.output_message = &Decompress::Quiet;
  d.info.client_data = &d;
  // Nonzero when a libjpeg error jumps back; if creation itself fails, created stays false.
  if (setjmp(d.jump) != 0) return false;
  jpeg_create_decompress(&d.info);
  d.created = true;
  // libjpeg reads the caller's bytes in place, which is why they must outlive the stream.
  jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK;
}

// The reader's DCT-domain reduction for a target size: the smallest M/8 that
// still leaves at least the target (never above 8/8).
int ReductionEighths(int width, int height, PixelSize size) {
  // f is the smaller source-to-target ratio, so the reduced picture still covers the target on
  // both axes. For 4000 by 3000 to 900 by 600: f = min(4.44, 5) = 4.44, and 8 / f = 1.8 rounds up
  // to 2. libjpeg then decodes at 2/8, 1000 by 750, and the area downscaler does the rest. An
  // enlargement gives 8 / f above 8, clamped to 8/8.
  const double f = std::min(double(width) / size.width, double(height) / size.height);
  return std::clamp(static_cast<int>(std::ceil(8 / f)), 1, 8);
}

bool Reduce(Decompress& d, int eighths) {
  if (setjmp(d.jump) != 0) return false;
  d.info.scale_num = static_cast<unsigned>(eighths);
  d.info.scale_denom = 8;
  // Only computes output_width and output_height; decoding starts later.
  jpeg_calc_output_dimensions(&d.info);
  return true;
}

bool Start(Decompress& d, J_COLOR_SPACE out_space) {
  if (setjmp(d.jump) != 0) return false;
  d.info.out_color_space = out_space;
  return jpeg_start_decompress(&d.info) != 0;
}

bool ReadRow(Decompress& d, std::uint8_t* row) {
  if (setjmp(d.jump) != 0) return false;
  JSAMPROW rows[1] = {row};
  return jpeg_read_scanlines(&d.info, rows, 1) == 1;
}

bool Finish(Decompress& d) {
  if (setjmp(d.jump) != 0) return false;
  return jpeg_finish_decompress(&d.info) != 0;
}

}  // namespace

bool IsTruncatedJpeg(std::string_view bytes) {
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xD8) {
    return false;
  }
  // A progressive picture has several scans; only an end marker after the last one shows the data
  // is complete.
  const auto scan = bytes.rfind("\xFF\xDA");
  // No scan at all counts as cut short.
  if (scan == std::string_view::npos) return true;
  return bytes.find("\xFF\xD9", scan) == std::string_view::npos;
}

PixelSize JpegPictureSize(std::string_view bytes) {
  if (!IsJpeg(bytes)) return {};
  Decompress d;
  if (!ReadHeader(d, bytes)) return {};
  return {static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height)};
}

struct JpegRowStream::State {
  std::unique_ptr<Decompress> decompress;
  std::optional<AreaDownscaler> scaler;  // none when the DCT reduction gives the size
  std::optional<BilinearUpscaler> enlarger;
  std::vector<std::uint8_t> source_rows;  // the two source rows an enlarged row is made of
  std::vector<std::uint8_t> row;
  std::vector<std::uint32_t> reduced;
  std::size_t reduced_row = 0;
  std::size_t ring_rows = 0;
  int pixel_bytes = 3;
  int height = 0;
  int decoded = 0;
  int next_row = 0;
};

JpegRowStream::JpegRowStream() : state_(std::make_unique<State>()) {}
JpegRowStream::~JpegRowStream() = default;

int JpegRowStream::next_row() const { return state_->next_row; }
// Zero once closed, which is what is_open tests.
int JpegRowStream::height() const { return state_->decompress ? state_->height : 0; }

// Drops the decoder and scalers but keeps the row vectors, so the next picture reuses their
// memory.
void JpegRowStream::Close() {
  state_->decompress.reset();
  state_->scaler.reset();
  state_->enlarger.reset();
  state_->height = state_->next_row = state_->decoded = 0;
}

bool JpegRowStream::Open(std::string_view bytes, PixelSize size, PixelFormat format) {
  // Any earlier picture goes first, so a failed Open leaves the stream closed.
  Close();
  if (!IsJpeg(bytes) || size.empty()) return false;
  State& s = *state_;
  s.decompress = std::make_unique<Decompress>();
  Decompress& d = *s.decompress;
  const bool taken = [&] {
    if (!ReadHeader(d, bytes)) return false;
    if (d.info.num_components != 3 || (d.info.jpeg_color_space != JCS_YCbCr && d.info.jpeg_color_space != JCS_RGB)) {
      return false;
    }
    const int width = static_cast<int>(d.info.image_width);
    const int height = static_cast<int>(d.info.image_height);
    if (width <= 0 || height <= 0) return false;
    s.pixel_bytes = format == PixelFormat::kRgb888 ? 3 : 4;
    if (!Reduce(d, ReductionEighths(width, height, size))) return false;
    const int from_width = static_cast<int>(d.info.output_width);
    const int from_height = static_cast<int>(d.info.output_height);
    // The DCT reduction hit the size exactly, so libjpeg decodes straight into the caller's rows
    // in the asked format.
    if (from_width == size.width && from_height == size.height) {
      // libjpeg-turbo writes the 32-bit pixel itself, its fourth byte 0xFF.
      return Start(d, s.pixel_bytes == 3 ? JCS_RGB : JCS_EXT_BGRX);
    }
    if (BilinearUpscaler::Applies(from_width, from_height, size.width, size.height)) {
      s.enlarger.emplace(from_width, from_height, size.width, size.height);
      if (!Start(d, JCS_RGB)) return false;
      s.source_rows.resize(std::size_t(from_width) * 3 * 2);
      return true;
    }
    // A size that grows one axis and shrinks the other fits neither scaler and is refused here.
    if (!AreaDownscaler::Applies(from_width, from_height, size.width, size.height)) return false;
    s.scaler.emplace(from_width, from_height, size.width, size.height);
    s.reduced_row = std::size_t(size.width) * 3;
    s.ring_rows = static_cast<std::size_t>(s.scaler->max_rows());
    // For example, a 4000-wide target with a 40-row ring needs 4000 * 3 * 40 * 4 = 1,920,000
    // bytes, far under the cap.
    if (s.reduced_row * s.ring_rows * sizeof(std::uint32_t) > kMaxReducedBytes) return false;
    if (!Start(d, JCS_RGB)) return false;
    s.row.resize(std::size_t(from_width) * 3);
    s.reduced.resize(s.reduced_row * s.ring_rows);
    return true;
  }();
  // Close also destroys a half-set-up decoder.
  if (!taken) {
    Close();
    return false;
  }
  s.height = size.height;
  return true;
}

bool JpegRowStream::Read(std::uint8_t* first, std::ptrdiff_t stride, int rows) {
  State& s = *state_;
  if (!s.decompress || rows < 0 || s.next_row + rows > s.height) return false;
  Decompress& d = *s.decompress;
  // Source row r lives in slot r % ring_rows until a later row takes its place;
  // an output row needs at most ring_rows rows at once.
  auto slot = [&s](int r) { return s.reduced.data() + std::size_t(r) % s.ring_rows * s.reduced_row; };
  for (int i = 0; i < rows; ++i, ++s.next_row) {
    std::uint8_t* out = first + i * stride;
    if (s.enlarger) {
      // Source row r lives in slot r % 2: an enlarged row reads two neighbours.
      auto source = [&s](int r) { return s.source_rows.data() + std::size_t(r % 2) * (s.source_rows.size() / 2); };
      // decoded only grows, so a source row shared with the previous output row is not decoded
      // again.
      for (; s.decoded <= s.enlarger->last_row(s.next_row); ++s.decoded) {
        if (!ReadRow(d, source(s.decoded))) return Fail();
      }
      // first_row and last_row differ by at most one, so their slots r % 2 never collide.
      s.enlarger->ComposeRow(s.next_row, source(s.enlarger->first_row(s.next_row)),
                             source(s.enlarger->last_row(s.next_row)), out, s.pixel_bytes);
      continue;
    }
    if (!s.scaler) {
      if (!ReadRow(d, out)) return Fail();
      continue;
    }
    for (; s.decoded <= s.scaler->last_row(s.next_row); ++s.decoded) {
      // Each decoded row is reduced across at once into its ring slot; the one full-width buffer
      // serves every source row.
      if (!ReadRow(d, s.row.data())) return Fail();
      s.scaler->ReduceRow(s.row.data(), 3, slot(s.decoded));
    }
    // ComposeRow asks slot for first_row .. last_row, past-the-edge rows clamped to the last real
    // one.
    s.scaler->ComposeRow(s.next_row, slot, out, s.pixel_bytes);
  }
  if (s.next_row == s.height) {
    // Finish reads on to the end marker; its result is the last Read's answer, and the stream
    // closes either way.
    const bool finished = Finish(d);
    Close();
    return finished;
  }
  return true;
}

// Closing makes is_open false, so no further Read is attempted on broken data.
bool JpegRowStream::Fail() {
  Close();
  return false;
}

}  // namespace kx::report::raster
