#pragma once
// A JPEG picture decoded whole into a QImage by the raster layer's row stream,
// for the painters that draw with QPainter.

#include <QImage>
#include <QSize>
#include <string_view>

#include "report/raster/jpeg_row_stream.h"

namespace kx::report::render {

using raster::JpegRowStream;

// The size in the JPEG header, or an empty size when the bytes are not a JPEG
// libjpeg can read the header of.
QSize JpegPictureSize(std::string_view bytes);

// Format_RGB888 or Format_RGB32 as the row stream's pixel format; false for any other.
bool ToPixelFormat(QImage::Format format, raster::PixelFormat& pixel_format);

// The picture at `size` in `format` (Format_RGB888 or Format_RGB32), or a null
// image when this road does not take it (see JpegRowStream::Open, and any other
// format). The caller then takes the general road.
QImage DecodeJpegPicture(std::string_view bytes, QSize size, QImage::Format format, JpegRowStream& stream);

}  // namespace kx::report::render
