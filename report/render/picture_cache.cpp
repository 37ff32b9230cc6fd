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

bool SameSource(const std::weak_ptr<const std::string>& cached, const std::string* address,
                const std::shared_ptr<const std::string>& bytes) {
  // An expired entry may share its address with new bytes: it never matches.
  return address == bytes.get() && !cached.expired();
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

}  // namespace

PictureCache::Entry* PictureCache::Find(const std::shared_ptr<const std::string>& bytes, QSize size,
                                        QImage::Format format) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (SameSource(it->source, it->address, bytes) && it->size == size && it->format == format) {
      entries_.splice(entries_.begin(), entries_, it);
      return &entries_.front();
    }
  }
  return nullptr;
}

QSize PictureCache::NaturalSize(const std::shared_ptr<const std::string>& bytes) {
  if (!bytes || bytes->empty()) return {};
  for (const auto& e : entries_) {
    if (SameSource(e.source, e.address, bytes)) return e.natural;
  }
  const QSize natural = ReadNaturalSize(*bytes);
  entries_.push_back(Entry{bytes, bytes.get(), natural, QSize(), QImage::Format_Invalid, QImage()});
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

  // Drop stale entries and make room before decoding, so the old image's memory
  // is free again when the new one is made.
  entries_.remove_if([](const Entry& e) { return e.source.expired(); });
  std::size_t images = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->size.isEmpty() && ++images >= kept_images_) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }

  if (raster::IsTruncatedJpeg(*bytes)) {
    entries_.push_front(
        Entry{bytes, bytes.get(), ReadNaturalSize(*bytes), size, format, QImage(), PictureFailure::kUndecodable});
    why = PictureFailure::kUndecodable;
    return {};
  }
  // Most pictures are JPEGs: decoded and reduced in one streaming pass.
  QImage image = DecodeJpegPicture(*bytes, size, format, whole_);
  if (!image.isNull()) {
    ++decodes_;
    entries_.push_front(Entry{bytes, bytes.get(), JpegPictureSize(*bytes), size, format, image});
    return image;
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
  image = reader.read();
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
  entries_.push_front(Entry{bytes, bytes.get(), natural, size, format, image, why});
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

  const bool streaming =
      stream_.is_open() && stream_bytes_ == bytes && stream_size_ == size && stream_format_ == format;
  if (!streaming || (rows > 0 && stream_.next_row() > top)) {
    streamed_.remove_if([](const Streamed& e) { return e.source.expired(); });
    const auto seen = std::find_if(streamed_.begin(), streamed_.end(), [&](const Streamed& e) {
      return SameSource(e.source, e.address, bytes) && e.size == size && e.format == format;
    });
    if (seen != streamed_.end() && rows == 0 && !seen->failed) return {true, QImage()};
    raster::PixelFormat pixel_format;
    if (seen != streamed_.end() || raster::IsTruncatedJpeg(*bytes) || !ToPixelFormat(format, pixel_format) ||
        !stream_.Open(*bytes, {size.width(), size.height()}, pixel_format)) {
      stream_bytes_.reset();
      return part(Scaled(bytes, size, format));
    }
    ++decodes_;
    stream_bytes_ = bytes;
    stream_size_ = size;
    stream_format_ = format;
    streamed_.push_back(Streamed{bytes, bytes.get(), size, format, false});
  }
  if (rows == 0) return {true, QImage()};

  if (band_.width() != size.width() || band_.height() < rows || band_.format() != format) {
    band_ = QImage();  // the old band's memory goes first
    band_ = QImage(size.width(), rows, format);
    if (band_.isNull()) return part(Scaled(bytes, size, format));
  }
  bool read = true;
  while (read && stream_.next_row() < top) read = stream_.Read(band_.bits(), band_.bytesPerLine(), 1);
  if (read) read = stream_.Read(band_.bits(), band_.bytesPerLine(), rows);
  if (!stream_.is_open()) stream_bytes_.reset();
  if (!read) {
    // libjpeg gave up part way: the reader decides, as it would have for the whole picture.
    streamed_.back().failed = true;
    return part(Scaled(bytes, size, format));
  }
  return {true, QImage(band_.bits(), size.width(), rows, band_.bytesPerLine(), format)};
}

}  // namespace kx::report::render
