#pragma once
// JPEG pictures decoded by libjpeg straight into the pixel format the painter
// draws, reduced as they stream in: no full-size bitmap, no format conversion,
// no image plugin. The pixels are the ones Qt's JPEG reader gives when asked for
// the same size (its DCT-domain reduction by M/8, then area averaging), so a
// picture looks and encodes exactly as it did through the reader.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kx::report::render {

// One picture's rows at one size, decoded and reduced as they are read, top to
// bottom; what a band of a page needs and no more. The row memory is kept from
// one picture to the next.
class JpegRowStream {
 public:
  JpegRowStream();
  ~JpegRowStream();
  JpegRowStream(const JpegRowStream&) = delete;
  JpegRowStream& operator=(const JpegRowStream&) = delete;

  // Starts on `bytes`, which must stay alive and unchanged until the stream
  // ends; false when this road does not take the picture (see below).
  bool Open(std::string_view bytes, QSize size, QImage::Format format);
  // The next `rows` rows into `first`, `stride` bytes apart. False when libjpeg
  // gives up on the data (the stream is then closed) or past the last row.
  // After the last row the stream closes itself.
  bool Read(std::uint8_t* first, std::ptrdiff_t stride, int rows);
  void Close();
  bool is_open() const { return height() > 0; }
  int next_row() const;
  int height() const;

 private:
  bool Fail();
  struct State;
  std::unique_ptr<State> state_;
};

// The size in the JPEG header, or an empty size when the bytes are not a JPEG
// libjpeg can read the header of.
QSize JpegPictureSize(std::string_view bytes);

// The picture at `size` in `format` (Format_RGB888 or Format_RGB32), or a null
// image when this road does not take it: not a JPEG, not a three-component
// YCbCr or RGB one, an enlargement on either axis after the DCT reduction,
// or data libjpeg gives up on. The caller then takes the general road.
QImage DecodeJpegPicture(std::string_view bytes, QSize size, QImage::Format format, JpegRowStream& stream);

}  // namespace kx::report::render
