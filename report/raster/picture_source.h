#pragma once
// Pictures at the size they are drawn at, for both painters. The first painting of
// a picture at a size streams its rows down the page and never holds the whole
// picture; painted again at that size (the next document, a band painted twice), it
// is decoded whole and kept. JPEG only and no Qt: the Qt painter reads any other
// picture itself.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "report/raster/jpeg_row_stream.h"

namespace kx::report::raster {

// A rectangle of whole pixels; right and bottom are one past the last pixel.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  PixelRect Intersected(const PixelRect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  PixelRect Shifted(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The whole pixels a box of real coordinates covers: each edge rounded on its own to
// the nearest pixel edge, halves away from zero. Both painters snap every box with
// this; they keep whole-pixel offsets out of the box, so that a band moved by whole
// pixels gets the very same pixels.
inline PixelRect Snap(double left, double top, double width, double height) {
  return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
          static_cast<int>(std::lround(left + width)), static_cast<int>(std::lround(top + height))};
}

// A picture's bytes told apart by identity, not content: a copied view shares its
// picture's bytes and finds what was made of them; equal bytes read twice do not.
class PictureId {
 public:
  PictureId() = default;
  explicit PictureId(const std::shared_ptr<const std::string>& bytes) : source_(bytes), address_(bytes.get()) {}
  // Bytes that are gone may have left their address to new ones: an expired id
  // matches nothing.
  bool Is(const std::shared_ptr<const std::string>& bytes) const {
    return bytes && address_ == bytes.get() && !source_.expired();
  }
  bool expired() const { return source_.expired(); }

 private:
  std::weak_ptr<const std::string> source_;
  const std::string* address_ = nullptr;
};

// A picture decoded whole at one size: rows top to bottom, `stride` bytes apart
// (a multiple of 4, as Qt lays out its images).
struct PicturePixels {
  PixelSize size;
  PixelFormat format = PixelFormat::kRgb888;
  std::ptrdiff_t stride = 0;
  std::unique_ptr<std::uint8_t[]> pixels;
  const std::uint8_t* Row(int y) const { return pixels.get() + std::ptrdiff_t(y) * stride; }
};

// Bytes from one row to the next in a picture of that width, as PicturePixels keeps it.
std::ptrdiff_t RowStride(int width, PixelFormat format);

class PictureSource {
 public:
  // Keeps up to `kept` whole pictures, the least recently used going first.
  explicit PictureSource(std::size_t kept = 1);
  ~PictureSource();
  PictureSource(const PictureSource&) = delete;
  PictureSource& operator=(const PictureSource&) = delete;

  enum class Status {
    kOk,
    kNotTaken,    // not a JPEG this road opens at that size (or cut short): another road's
    kUndecodable, // libjpeg gave up part way
    kNoMemory,
  };

  // The picture decoded whole at `size` in `format`, kept for the next call.
  struct Whole {
    Status status = Status::kNotTaken;
    std::shared_ptr<const PicturePixels> pixels;  // set when kOk
  };
  Whole Decoded(const std::shared_ptr<const std::string>& bytes, PixelSize size, PixelFormat format);

  // Rows [first, first + count) of the picture at `size` in `format`. Streamed the
  // first time (into `direct`, `direct_stride` bytes apart, when given; no rows are
  // then returned), else from the kept whole picture. With `count` 0 only the status
  // is answered. Rows returned stay valid until the next call.
  struct Rows {
    Status status = Status::kNotTaken;
    const std::uint8_t* first = nullptr;
    std::ptrdiff_t stride = 0;
  };
  Rows Read(const std::shared_ptr<const std::string>& bytes, PixelSize size, PixelFormat format, int first, int count,
            std::uint8_t* direct = nullptr, std::ptrdiff_t direct_stride = 0);

  void Clear();
  std::size_t decodes() const { return decodes_; }  // how often bytes were decoded

 private:
  struct Kept {
    PictureId id;
    std::shared_ptr<const PicturePixels> pixels;
  };
  struct Streamed {
    PictureId id;
    PixelSize size;
    PixelFormat format;
    bool failed = false;
  };
  const Kept* FindKept(const std::shared_ptr<const std::string>& bytes, PixelSize size, PixelFormat format);
  Rows RowsOf(const PicturePixels& pixels, int first, int count) const;

  std::size_t kept_count_;
  std::list<Kept> kept_;  // most recently used first
  std::list<Streamed> streamed_;
  JpegRowStream whole_;
  JpegRowStream stream_;
  std::shared_ptr<const std::string> stream_bytes_;  // kept alive while libjpeg reads them
  PixelSize stream_size_;
  PixelFormat stream_format_ = PixelFormat::kRgb888;
  std::unique_ptr<std::uint8_t[]> band_;
  std::size_t band_bytes_ = 0;
  std::size_t decodes_ = 0;
};

}  // namespace kx::report::raster
