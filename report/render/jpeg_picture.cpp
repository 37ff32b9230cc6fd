#include "report/render/jpeg_picture.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "report/render/area_downscaler.h"

namespace kx::report::render {

namespace {

// Reduced rows kept at a time beyond this many bytes are not worth the general
// road's memory either; such extreme reductions go that way.
constexpr std::size_t kMaxReducedBytes = std::size_t{64} << 20;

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

QSize JpegPictureSize(std::string_view bytes) {
  if (!IsJpeg(bytes)) return {};
  Decompress d;
  if (!ReadHeader(d, bytes)) return {};
  return QSize(static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height));
}

QImage DecodeJpegPicture(std::string_view bytes, QSize size, QImage::Format format, JpegScratch& scratch) {
  if (!IsJpeg(bytes) || size.isEmpty()) return {};
  if (format != QImage::Format_RGB888 && format != QImage::Format_RGB32) return {};
  Decompress d;
  if (!ReadHeader(d, bytes)) return {};
  if (d.info.num_components != 3 || (d.info.jpeg_color_space != JCS_YCbCr && d.info.jpeg_color_space != JCS_RGB)) {
    return {};
  }
  const int width = static_cast<int>(d.info.image_width);
  const int height = static_cast<int>(d.info.image_height);
  if (width <= 0 || height <= 0) return {};
  const int pixel_bytes = format == QImage::Format_RGB888 ? 3 : 4;
  if (!Reduce(d, ReductionEighths(width, height, size))) return {};
  const int from_width = static_cast<int>(d.info.output_width);
  const int from_height = static_cast<int>(d.info.output_height);

  if (from_width == size.width() && from_height == size.height()) {
    // libjpeg-turbo writes the 32-bit pixel itself, its fourth byte 0xFF.
    if (!Start(d, pixel_bytes == 3 ? JCS_RGB : JCS_EXT_BGRX)) return {};
    QImage image(size, format);
    if (image.isNull()) return {};
    for (int y = 0; y < from_height; ++y) {
      if (!ReadRow(d, image.scanLine(y))) return {};
    }
    if (!Finish(d)) return {};
    return image;
  }

  if (!AreaDownscaler::Applies(from_width, from_height, size.width(), size.height())) return {};
  const AreaDownscaler scaler(from_width, from_height, size.width(), size.height());
  const std::size_t reduced_row = std::size_t(size.width()) * 3;
  const std::size_t ring_rows = static_cast<std::size_t>(scaler.max_rows());
  if (reduced_row * ring_rows * sizeof(std::uint32_t) > kMaxReducedBytes) return {};
  if (!Start(d, JCS_RGB)) return {};
  QImage image(size, format);
  if (image.isNull()) return {};
  scratch.row.resize(std::size_t(from_width) * 3);
  scratch.reduced.resize(reduced_row * ring_rows);

  // Source row r lives in slot r % ring_rows until a later row takes its place;
  // an output row needs at most `ring_rows` rows at once.
  auto slot = [&](int r) { return scratch.reduced.data() + std::size_t(r) % ring_rows * reduced_row; };
  int decoded = 0;
  for (int y = 0; y < size.height(); ++y) {
    for (; decoded <= scaler.last_row(y); ++decoded) {
      if (!ReadRow(d, scratch.row.data())) return {};
      scaler.ReduceRow(scratch.row.data(), 3, slot(decoded));
    }
    scaler.ComposeRow(y, slot, image.scanLine(y), pixel_bytes);
  }
  if (!Finish(d)) return {};
  return image;
}

}  // namespace kx::report::render
