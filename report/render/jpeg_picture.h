#pragma once
// JPEG pictures decoded by libjpeg straight into the pixel format the painter
// draws, reduced as they stream in: no full-size bitmap, no format conversion,
// no image plugin. The pixels are the ones Qt's JPEG reader gives when asked for
// the same size (its DCT-domain reduction by M/8, then area averaging), so a
// picture looks and encodes exactly as it did through the reader.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kx::report::render {

// Row memory kept from one picture to the next.
struct JpegScratch {
  std::vector<std::uint8_t> row;
  std::vector<std::uint32_t> reduced;
};

// The size in the JPEG header, or an empty size when the bytes are not a JPEG
// libjpeg can read the header of.
QSize JpegPictureSize(std::string_view bytes);

// The picture at `size` in `format` (Format_RGB888 or Format_RGB32), or a null
// image when this road does not take it: not a JPEG, not a three-component
// YCbCr or RGB one, an enlargement on either axis after the DCT reduction,
// or data libjpeg gives up on. The caller then takes the general road.
QImage DecodeJpegPicture(std::string_view bytes, QSize size, QImage::Format format, JpegScratch& scratch);

}  // namespace kx::report::render
