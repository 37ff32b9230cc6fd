#include "report/render/picture_cache.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QLatin1String>
#include <QtGlobal>
#include <algorithm>
#include <mutex>

#include "report/render/jpeg_picture.h"

namespace kx::report::render {

namespace {

QByteArray View(const std::string& bytes) {
  return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QSize ReadNaturalSize(const std::string& bytes) {
  // A JPEG's header is read without loading an image plugin.
  const QSize jpeg = JpegPictureSize(bytes);
  if (!jpeg.isEmpty()) return jpeg;
  QByteArray data = View(bytes);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return reader.size();
}

// Decoders tell of memory they could not get only in their warnings (Qt's "QImage:
// out of memory", libjpeg's "Insufficient memory", libpng's "Out of memory"). A
// handler put in front of whatever handler the program has notes them for the
// decoding in progress on this thread, and passes every message on.
class MemoryWarningWatch {
 public:
  MemoryWarningWatch() {
    static std::once_flag installed;
    std::call_once(installed, [] { previous_ = qInstallMessageHandler(&Handle); });
    active_ = this;
  }
  ~MemoryWarningWatch() { active_ = nullptr; }
  MemoryWarningWatch(const MemoryWarningWatch&) = delete;
  MemoryWarningWatch& operator=(const MemoryWarningWatch&) = delete;
  bool seen() const { return seen_; }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (active_ && (message.contains(QLatin1String("out of memory"), Qt::CaseInsensitive) ||
                    message.contains(QLatin1String("insufficient memory"), Qt::CaseInsensitive))) {
      active_->seen_ = true;
    }
    if (previous_) previous_(type, context, message);
  }

  static inline QtMessageHandler previous_ = nullptr;
  static inline thread_local MemoryWarningWatch* active_ = nullptr;
  bool seen_ = false;
};

// Whether 32-bit pixels of that size could be had now. Sizes the reader refuses to
// allocate anyway count as there: such a picture fails for its own size.
bool HasMemoryFor(QSize size) {
  if (size.isEmpty()) return true;
  const qint64 bytes = qint64(size.width()) * size.height() * 4;
  if (bytes > qint64(QImageReader::allocationLimit()) * 1024 * 1024) return true;
  return !QImage(size, QImage::Format_ARGB32).isNull();
}

// A kept picture's pixels as an image that keeps them alive, without a copy.
QImage ImageOf(std::shared_ptr<const raster::PicturePixels> pixels, QImage::Format format) {
  auto* hold = new std::shared_ptr<const raster::PicturePixels>(pixels);
  QImage image(
      pixels->pixels.get(), pixels->size.width, pixels->size.height, pixels->stride, format,
      [](void* held) { delete static_cast<std::shared_ptr<const raster::PicturePixels>*>(held); }, hold);
  if (image.isNull()) delete hold;
  return image;
}

}  // namespace

PictureCache::Entry* PictureCache::Find(const std::shared_ptr<const std::string>& bytes, QSize size,
                                        QImage::Format format) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->id.Is(bytes) && it->size == size && it->format == format) {
      entries_.splice(entries_.begin(), entries_, it);
      return &entries_.front();
    }
  }
  return nullptr;
}

QSize PictureCache::NaturalSize(const std::shared_ptr<const std::string>& bytes) {
  if (!bytes || bytes->empty()) return {};
  for (const auto& e : entries_) {
    if (e.id.Is(bytes)) return e.natural;
  }
  const QSize natural = ReadNaturalSize(*bytes);
  entries_.push_back(Entry{raster::PictureId(bytes), natural, QSize(), QImage::Format_Invalid, QImage()});
  return natural;
}

QImage PictureCache::Scaled(const std::shared_ptr<const std::string>& bytes, QSize size, QImage::Format format,
                            PictureFailure* failure) {
  PictureFailure ignored;
  PictureFailure& why = failure ? *failure : ignored;
  why = PictureFailure::kNone;
  if (!bytes || bytes->empty() || size.isEmpty()) return {};
  if (Entry* hit = Find(bytes, size, format)) {
    why = hit->failure;
    return hit->image;
  }

  const bool truncated = raster::IsTruncatedJpeg(*bytes);
  raster::PixelFormat pixel_format;
  if (!truncated && ToPixelFormat(format, pixel_format)) {
    // Most pictures are JPEGs: decoded and reduced in one streaming pass.
    const auto jpeg = jpegs_.Decoded(bytes, {size.width(), size.height()}, pixel_format);
    if (jpeg.status == raster::PictureSource::Status::kOk) return ImageOf(jpeg.pixels, format);
    if (jpeg.status == raster::PictureSource::Status::kNoMemory) {
      why = PictureFailure::kOutOfMemory;
      return {};
    }
  }

  // Drop stale entries and make room before decoding, so the old image's memory
  // is free again when the new one is made.
  entries_.remove_if([](const Entry& e) { return e.id.expired(); });
  std::size_t images = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->size.isEmpty() && ++images >= kept_images_) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }

  if (truncated) {
    entries_.push_front(Entry{raster::PictureId(bytes), ReadNaturalSize(*bytes), size, format, QImage(),
                              PictureFailure::kUndecodable});
    why = PictureFailure::kUndecodable;
    return {};
  }

  QByteArray data = View(*bytes);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize natural = reader.size();
  // The reader scales by area averaging (a JPEG first by libjpeg's M/8
  // reduction, which averages as well), so the full-size picture is never kept.
  reader.setScaledSize(size);
  reader.setQuality(100);
  MemoryWarningWatch watch;
  QImage image = reader.read();
  ++decodes_;
  const bool decoded = !image.isNull();
  if (decoded && image.size() != size) {
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : format;
  if (!image.isNull() && image.format() != wanted) image = image.convertToFormat(wanted);
  if (image.isNull()) {
    // Decoding also fails when the pixels find no memory; that is no fault of the picture
    // and is never kept, as memory may be there the next time.
    if (decoded || watch.seen() || !HasMemoryFor(natural) || !HasMemoryFor(size)) {
      why = PictureFailure::kOutOfMemory;
      return {};
    }
    why = PictureFailure::kUndecodable;
  }
  entries_.push_front(Entry{raster::PictureId(bytes), natural, size, format, image, why});
  return image;
}

PictureCache::Rows PictureCache::ScaledRows(const std::shared_ptr<const std::string>& bytes, QSize size,
                                            QImage::Format format, int top, int rows) {
  if (!bytes || bytes->empty() || size.isEmpty() || top < 0 || rows < 0 || top + rows > size.height()) return {};
  auto part = [&](const QImage& image) -> Rows {
    if (image.isNull()) return {};
    if (rows == 0) return {true, QImage()};
    // A view of the kept picture's rows, no copy.
    return {true, QImage(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format())};
  };
  if (Entry* hit = Find(bytes, size, format)) return part(hit->image);

  raster::PixelFormat pixel_format;
  if (!ToPixelFormat(format, pixel_format)) return part(Scaled(bytes, size, format));
  const auto read = jpegs_.Read(bytes, {size.width(), size.height()}, pixel_format, top, rows);
  // Not a JPEG the source takes, or libjpeg gave up part way: the whole picture's
  // road decides, as it would have for the whole picture.
  if (read.status != raster::PictureSource::Status::kOk) return part(Scaled(bytes, size, format));
  if (rows == 0) return {true, QImage()};
  return {true, QImage(read.first, size.width(), rows, read.stride, format)};
}

}  // namespace kx::report::render
