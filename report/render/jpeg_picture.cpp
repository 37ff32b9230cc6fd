/*
 * Bridges Qt image formats to the raster layer's JPEG row stream: the header size becomes a QSize,
 * and DecodeJpegPicture opens the stream, allocates a QImage and reads every row into its bits.
 */
#include "report/render/jpeg_picture.h"

namespace kx::report::render {

QSize JpegPictureSize(std::string_view bytes) {
  const raster::PixelSize size = raster::JpegPictureSize(bytes);
  return QSize(size.width, size.height);
}

// On false, pixel_format is left untouched.
bool ToPixelFormat(QImage::Format format, raster::PixelFormat& pixel_format) {
  if (format == QImage::Format_RGB888) {
    pixel_format = raster::PixelFormat::kRgb888;
  } else if (format == QImage::Format_RGB32) {
    pixel_format = raster::PixelFormat::kRgb32;
  } else {
    return false;
  }
  return true;
}

QImage DecodeJpegPicture(std::string_view bytes, QSize size, QImage::Format format, JpegRowStream& stream) {
  raster::PixelFormat pixel_format;
  if (!ToPixelFormat(format, pixel_format)) return {};
  if (!stream.Open(bytes, {size.width(), size.height()}, pixel_format)) return {};
  QImage image(size, format);
  // A failed allocation closes the stream that was already opened before the null image is
  // returned.
  if (image.isNull()) {
    stream.Close();
    return {};
  }
  if (!stream.Read(image.bits(), image.bytesPerLine(), size.height())) return {};
  return image;
}

}  // namespace kx::report::render
