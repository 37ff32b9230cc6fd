#pragma once
// Decoded pictures, already scaled to the size they are drawn at. A view is painted
// again and again at one size (every export of the certificate, every preview
// repaint): decoding and scaling happen once.

#include <QImage>
#include <QSize>
#include <list>
#include <memory>
#include <string>

namespace kx::report::render {

// Why Scaled gave no image.
enum class PictureFailure { kNone, kUndecodable, kOutOfMemory };

class PictureCache {
 public:
  explicit PictureCache(std::size_t kept_images = 2) : kept_images_(kept_images) {}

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

  void Clear() { entries_.clear(); }
  std::size_t decodes() const { return decodes_; }  // how often bytes were decoded

 private:
  struct Entry {
    std::weak_ptr<const std::string> source;
    const std::string* address = nullptr;
    QSize natural;
    QSize size;  // empty for an entry that only knows the natural size
    QImage::Format format = QImage::Format_Invalid;
    QImage image;
    PictureFailure failure = PictureFailure::kNone;
  };
  Entry* Find(const std::shared_ptr<const std::string>& bytes, QSize size, QImage::Format format);

  std::size_t kept_images_;
  std::list<Entry> entries_;  // most recently used first
  std::size_t decodes_ = 0;
};

}  // namespace kx::report::render
