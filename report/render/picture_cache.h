#pragma once
// Decoded pictures, already scaled to the size they are drawn at. A view is painted
// again and again at one size (every export of the certificate, every preview
// repaint): decoding and scaling happen once. JPEGs come from the raster layer's
// picture source, as they do for the painter without Qt; Qt's reader reads the rest.

#include <QImage>
#include <QSize>
#include <list>
#include <memory>
#include <string>

#include "report/raster/picture_source.h"
#include "report/render/jpeg_picture.h"

namespace kx::report::render {

// Why Scaled gave no image.
enum class PictureFailure { kNone, kUndecodable, kOutOfMemory };

class PictureCache {
 public:
  explicit PictureCache(std::size_t kept_images = 2) : kept_images_(kept_images), jpegs_(kept_images) {}

  // The picture's own size in pixels, or an empty size when it cannot be read.
  QSize NaturalSize(const std::shared_ptr<const std::string>& bytes);

  // The picture scaled to `size` by area averaging (never by dropping pixels), in
  // `format`; a null image when the bytes are not a readable picture or there is no
  // memory for it (*failure says which). Pictures are told apart by the identity of
  // their bytes, so a copied view hits the cache. A picture with transparent pixels
  // keeps them (premultiplied ARGB) whatever `format` asks, so what lies beneath
  // shows through.
  QImage Scaled(const std::shared_ptr<const std::string>& bytes, QSize size, QImage::Format format,
                PictureFailure* failure = nullptr);

  // Rows [top, top + rows) of the picture at `size`, for painting a page a band
  // of rows at a time. The first time a picture is asked for at a size, and
  // while the bands go down the picture, its JPEG rows are decoded and reduced
  // as they are asked for and the whole picture is never held; asked for again
  // (the next document, a band painted twice), it is decoded whole and kept as
  // Scaled() keeps it. `ok` is false when the picture cannot be drawn this way
  // or at all; Scaled() then tells which. With `rows` 0 only `ok` is answered.
  struct Rows {
    bool ok = false;
    QImage image;  // valid until the next call; null when `rows` was 0
  };
  Rows ScaledRows(const std::shared_ptr<const std::string>& bytes, QSize size, QImage::Format format, int top,
                  int rows);

  void Clear() {
    entries_.clear();
    jpegs_.Clear();
  }
  std::size_t decodes() const { return decodes_ + jpegs_.decodes(); }  // how often bytes were decoded

 private:
  // What Qt's reader made of a picture that is no JPEG the picture source takes, why
  // it could not, or a picture's natural size alone.
  struct Entry {
    raster::PictureId id;
    QSize natural;
    QSize size;  // empty for an entry that only knows the natural size
    QImage::Format format = QImage::Format_Invalid;
    QImage image;
    PictureFailure failure = PictureFailure::kNone;
  };
  Entry* Find(const std::shared_ptr<const std::string>& bytes, QSize size, QImage::Format format);

  std::size_t kept_images_;
  std::list<Entry> entries_;  // most recently used first
  std::size_t decodes_ = 0;   // by the reader
  raster::PictureSource jpegs_;
};

}  // namespace kx::report::render
