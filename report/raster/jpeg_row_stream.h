#pragma once
// JPEG pictures decoded by libjpeg straight into the pixel format the painter
// draws, reduced as they stream in: no full-size bitmap, no format conversion,
// no image plugin. The pixels are the ones Qt's JPEG reader gives when asked for
// the same size (its DCT-domain reduction by M/8, then area averaging), so a
// picture looks and encodes exactly as it did through the reader. No Qt here:
// the command lines draw pictures with this alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kx::report::raster {

// The two pixel layouts the painters draw into: R, G, B bytes; or a 32-bit
// 0xFFRRGGBB word (B, G, R, 0xFF in memory on a little-endian machine).
enum class PixelFormat { kRgb888, kRgb32 };

struct PixelSize {
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(PixelSize a, PixelSize b) { return a.width == b.width && a.height == b.height; }
};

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
  // ends; false when this road does not take the picture: not a JPEG, not a
  // three-component YCbCr or RGB one, a size that enlarges one axis and reduces
  // the other, or data libjpeg gives up on. An enlargement streams too, with
  // the pixels of Qt's smooth scaling.
  bool Open(std::string_view bytes, PixelSize size, PixelFormat format);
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

// A JPEG cut short still decodes (the missing rows come out grey), yet it is a
// picture that cannot be decoded: its entropy data never reaches the end marker.
// Entropy data cannot hold FF D9, so the end marker after the last scan marker
// tells a complete picture.
bool IsTruncatedJpeg(std::string_view bytes);

// The size in the JPEG header, or an empty size when the bytes are not a JPEG
// libjpeg can read the header of.
PixelSize JpegPictureSize(std::string_view bytes);

}  // namespace kx::report::raster
