#include "report/render/jpeg_picture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "report/render/area_downscaler.h"

namespace kx::report::render {

namespace {

// Reduced rows kept at a time beyond this many bytes are not worth the general
// road's memory either; such extreme reductions go that way.
constexpr std::size_t kMaxReducedBytes = std::size_t{64} << 20;
// Rows a reading-ahead thread may be in front of the reader: two bands of the
// page bitmap, so that neither side waits for the other at a band's end.
constexpr int kAheadRows = 64;

std::atomic<bool> read_ahead{false};

// libjpeg's failures jump back to the function that called it, which holds no
// C++ object that the jump would skip.
struct Decompress {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  std::jmp_buf jump;
  bool created = false;

  Decompress() = default;
  Decompress(const Decompress&) = delete;
  Decompress& operator=(const Decompress&) = delete;
  ~Decompress() {
    if (created) jpeg_destroy_decompress(&info);
  }

  static void ErrorExit(j_common_ptr c) { std::longjmp(static_cast<Decompress*>(c->client_data)->jump, 1); }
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
  if (setjmp(d.jump) != 0) return false;
  jpeg_create_decompress(&d.info);
  d.created = true;
  jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK;
}

// The reader's DCT-domain reduction for a target size: the smallest M/8 that
// still leaves at least the target (never above 8/8).
int ReductionEighths(int width, int height, QSize size) {
  const double f = std::min(double(width) / size.width(), double(height) / size.height());
  return std::clamp(static_cast<int>(std::ceil(8 / f)), 1, 8);
}

bool Reduce(Decompress& d, int eighths) {
  if (setjmp(d.jump) != 0) return false;
  d.info.scale_num = static_cast<unsigned>(eighths);
  d.info.scale_denom = 8;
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

void SetPictureReadAhead(bool on) { read_ahead.store(on, std::memory_order_relaxed); }
bool PictureReadAhead() { return read_ahead.load(std::memory_order_relaxed); }

QSize JpegPictureSize(std::string_view bytes) {
  if (!IsJpeg(bytes)) return {};
  Decompress d;
  if (!ReadHeader(d, bytes)) return {};
  return QSize(static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height));
}

struct JpegRowStream::State {
  std::unique_ptr<Decompress> decompress;
  std::optional<AreaDownscaler> scaler;  // none when the DCT reduction gives the size
  std::vector<std::uint8_t> row;
  std::vector<std::uint32_t> reduced;
  std::size_t reduced_row = 0;
  std::size_t ring_rows = 0;
  int pixel_bytes = 3;
  int width = 0;
  int height = 0;
  int decoded = 0;
  int produced = 0;  // the row MakeRow makes next
  int next_row = 0;

  // Reading ahead: the thread makes rows [0, made) into slot r % kAheadRows;
  // the reader has taken rows [0, taken). Under `lock` but for the slots'
  // bytes, which belong to whichever side the counts say.
  std::thread ahead;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::uint8_t> ahead_rows;
  int made = 0;
  int taken = 0;
  bool stop = false;
  bool failed = false;
  bool maker_waits = false;
  bool reader_waits = false;

  // The next row into `out`: decoded, and reduced where the size asks for it.
  bool MakeRow(std::uint8_t* out);
  void MakeRowsAhead();
  std::uint8_t* AheadSlot(int y) {
    return ahead_rows.data() + std::size_t(y % kAheadRows) * std::size_t(width) * std::size_t(pixel_bytes);
  }
};

bool JpegRowStream::State::MakeRow(std::uint8_t* out) {
  Decompress& d = *decompress;
  if (!scaler) {
    ++produced;
    return ReadRow(d, out);
  }
  // Source row r lives in slot r % ring_rows until a later row takes its place;
  // an output row needs at most ring_rows rows at once.
  auto slot = [this](int r) { return reduced.data() + std::size_t(r) % ring_rows * reduced_row; };
  const int y = produced++;
  for (; decoded <= scaler->last_row(y); ++decoded) {
    if (!ReadRow(d, row.data())) return false;
    scaler->ReduceRow(row.data(), 3, slot(decoded));
  }
  scaler->ComposeRow(y, slot, out, pixel_bytes);
  return true;
}

JpegRowStream::JpegRowStream() : state_(std::make_unique<State>()) {}
JpegRowStream::~JpegRowStream() { Close(); }

int JpegRowStream::next_row() const { return state_->next_row; }
int JpegRowStream::height() const { return state_->decompress ? state_->height : 0; }

void JpegRowStream::Close() {
  State& s = *state_;
  if (s.ahead.joinable()) {
    {
      std::lock_guard<std::mutex> hold(s.lock);
      s.stop = true;
    }
    s.changed.notify_all();
    s.ahead.join();
  }
  s.made = s.taken = 0;
  s.stop = s.failed = false;
  s.decompress.reset();
  s.scaler.reset();
  s.height = s.next_row = s.decoded = s.produced = 0;
}

bool JpegRowStream::Open(std::string_view bytes, QSize size, QImage::Format format) {
  Close();
  if (!IsJpeg(bytes) || size.isEmpty()) return false;
  if (format != QImage::Format_RGB888 && format != QImage::Format_RGB32) return false;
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
    s.pixel_bytes = format == QImage::Format_RGB888 ? 3 : 4;
    if (!Reduce(d, ReductionEighths(width, height, size))) return false;
    const int from_width = static_cast<int>(d.info.output_width);
    const int from_height = static_cast<int>(d.info.output_height);
    if (from_width == size.width() && from_height == size.height()) {
      // libjpeg-turbo writes the 32-bit pixel itself, its fourth byte 0xFF.
      return Start(d, s.pixel_bytes == 3 ? JCS_RGB : JCS_EXT_BGRX);
    }
    if (!AreaDownscaler::Applies(from_width, from_height, size.width(), size.height())) return false;
    s.scaler.emplace(from_width, from_height, size.width(), size.height());
    s.reduced_row = std::size_t(size.width()) * 3;
    s.ring_rows = static_cast<std::size_t>(s.scaler->max_rows());
    if (s.reduced_row * s.ring_rows * sizeof(std::uint32_t) > kMaxReducedBytes) return false;
    if (!Start(d, JCS_RGB)) return false;
    s.row.resize(std::size_t(from_width) * 3);
    s.reduced.resize(s.reduced_row * s.ring_rows);
    return true;
  }();
  if (!taken) {
    Close();
    return false;
  }
  s.width = size.width();
  s.height = size.height();
  return true;
}

void JpegRowStream::State::MakeRowsAhead() {
  // Each side wakes the other only when it waits: a handful of wake-ups per
  // picture rather than two per row.
  int room = 0;  // rows that may be made before `taken` must be looked at again
  for (int y = produced; y < height; ++y) {
    if (room == 0) {
      std::unique_lock<std::mutex> hold(lock);
      if (!stop && y - taken >= kAheadRows) {
        maker_waits = true;
        changed.wait(hold, [&] { return stop || y - taken < kAheadRows; });
        maker_waits = false;
      }
      if (stop) return;
      room = taken + kAheadRows - y;
    }
    const bool made_row = MakeRow(AheadSlot(y));
    --room;
    std::unique_lock<std::mutex> hold(lock);
    if (made_row) {
      made = y + 1;
    } else {
      failed = true;
    }
    const bool wake = reader_waits || !made_row;
    hold.unlock();
    if (wake) changed.notify_all();
    if (!made_row) return;
  }
  const bool finished = Finish(*decompress);
  std::unique_lock<std::mutex> hold(lock);
  failed = !finished;
  const bool wake = reader_waits;
  hold.unlock();
  if (wake) changed.notify_all();
}

bool JpegRowStream::ReadAhead() {
  State& s = *state_;
  if (!s.decompress || s.ahead.joinable() || s.next_row >= s.height) return false;
  try {
    s.ahead_rows.resize(std::size_t(kAheadRows) * std::size_t(s.width) * std::size_t(s.pixel_bytes));
    s.made = s.taken = s.next_row;
    s.ahead = std::thread([&s] { s.MakeRowsAhead(); });
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool JpegRowStream::Read(std::uint8_t* first, std::ptrdiff_t stride, int rows) {
  State& s = *state_;
  if (!s.decompress || rows < 0 || s.next_row + rows > s.height) return false;
  const std::size_t row_bytes = std::size_t(s.width) * std::size_t(s.pixel_bytes);
  if (!s.ahead.joinable()) {
    for (int i = 0; i < rows; ++i, ++s.next_row) {
      if (!s.MakeRow(first + i * stride)) return Fail();
    }
  }
  for (int i = 0; s.ahead.joinable() && i < rows;) {
    std::unique_lock<std::mutex> hold(s.lock);
    if (s.made <= s.next_row && !s.failed) {
      s.reader_waits = true;
      s.changed.wait(hold, [&s] { return s.made > s.next_row || s.failed; });
      s.reader_waits = false;
    }
    const int ready = std::min(s.made - s.next_row, rows - i);
    hold.unlock();
    if (ready <= 0) return Fail();
    for (int k = 0; k < ready; ++k, ++i, ++s.next_row) {
      std::memcpy(first + i * stride, s.AheadSlot(s.next_row), row_bytes);
    }
    hold.lock();
    s.taken = s.next_row;
    const bool wake = s.maker_waits;
    hold.unlock();
    if (wake) s.changed.notify_all();
  }
  if (s.next_row == s.height) {
    bool finished = false;
    if (s.ahead.joinable()) {
      s.ahead.join();  // it ends by itself after the last row
      finished = !s.failed;
    } else {
      finished = Finish(*s.decompress);
    }
    Close();
    return finished;
  }
  return true;
}

bool JpegRowStream::Fail() {
  Close();
  return false;
}

QImage DecodeJpegPicture(std::string_view bytes, QSize size, QImage::Format format, JpegRowStream& stream) {
  if (!stream.Open(bytes, size, format)) return {};
  QImage image(size, format);
  if (image.isNull()) {
    stream.Close();
    return {};
  }
  if (!stream.Read(image.bits(), image.bytesPerLine(), size.height())) return {};
  return image;
}

}  // namespace kx::report::render
