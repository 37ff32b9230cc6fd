/*
 * Serves picture rows at a drawn size. The first request streams the rows through one
 * JpegRowStream without keeping them. A later request for the same bytes, size and format decodes
 * the whole picture through a second stream and keeps it in a short list ordered by use. Pictures
 * match by the address of their shared bytes while those bytes live, and streamed_ records what
 * has been streamed, which is how a repeat is recognised.
 */
#include "report/raster/picture_source.h"

#include <algorithm>
#include <new>

namespace kx::report::raster {

std::ptrdiff_t RowStride(int width, PixelFormat format) {
  if (format == PixelFormat::kRgb32) return std::ptrdiff_t(width) * 4;
  // RGB rows rounded up to a multiple of 4 bytes: width 5 gives 15, then (15 + 3) & ~3 = 16.
  return (std::ptrdiff_t(width) * 3 + 3) & ~std::ptrdiff_t(3);
}

// At least one whole picture is kept, even when zero is asked.
PictureSource::PictureSource(std::size_t kept) : kept_count_(std::max<std::size_t>(kept, 1)) {}
PictureSource::~PictureSource() = default;

const PictureSource::Kept* PictureSource::FindKept(const std::shared_ptr<const std::string>& bytes, PixelSize size,
                                                   PixelFormat format) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->id.Is(bytes) && it->pixels->size == size && it->pixels->format == format) {
      // A hit moves to the front, so the back is the least recently used one and goes first.
      kept_.splice(kept_.begin(), kept_, it);
      return &kept_.front();
    }
  }
  return nullptr;
}

PictureSource::Rows PictureSource::RowsOf(const PicturePixels& pixels, int first, int count) const {
  // No rows asked, no pointer: first may then equal the height, one past the last row.
  if (count == 0) return {Status::kOk, nullptr, 0};
  return {Status::kOk, pixels.Row(first), pixels.stride};
}

PictureSource::Whole PictureSource::Decoded(const std::shared_ptr<const std::string>& bytes, PixelSize size,
                                            PixelFormat format) {
  if (!bytes || bytes->empty() || size.empty()) return {};
  if (const Kept* kept = FindKept(bytes, size, format)) return {Status::kOk, kept->pixels};
  // Room is made first, so that the old picture's memory is free when the new one is made.
  kept_.remove_if([](const Kept& k) { return k.id.expired(); });
  while (kept_.size() >= kept_count_) kept_.pop_back();

  // Failing to open answers the default kNotTaken.
  if (IsTruncatedJpeg(*bytes) || !whole_.Open(*bytes, size, format)) return {};
  auto pixels = std::make_shared<PicturePixels>();
  pixels->size = size;
  pixels->format = format;
  pixels->stride = RowStride(size.width, format);
  // nothrow, so a picture too big for memory answers kNoMemory instead of throwing.
  pixels->pixels.reset(new (std::nothrow) std::uint8_t[std::size_t(pixels->stride) * std::size_t(size.height)]);
  if (!pixels->pixels) {
    whole_.Close();
    return {Status::kNoMemory, nullptr};
  }
  // A failing Read has already closed whole_; a succeeding one closes it after the last row.
  if (!whole_.Read(pixels->pixels.get(), pixels->stride, size.height)) return {Status::kUndecodable, nullptr};
  ++decodes_;
  kept_.push_front(Kept{PictureId(bytes), pixels});
  return {Status::kOk, std::move(pixels)};
}

PictureSource::Rows PictureSource::Read(const std::shared_ptr<const std::string>& bytes, PixelSize size,
                                        PixelFormat format, int first, int count, std::uint8_t* direct,
                                        std::ptrdiff_t direct_stride) {
  // Missing bytes or rows outside the picture answer kNotTaken.
  if (!bytes || bytes->empty() || size.empty() || first < 0 || count < 0 || first + count > size.height) return {};
  if (const Kept* kept = FindKept(bytes, size, format)) return RowsOf(*kept->pixels, first, count);

  // stream_bytes_ compares pointers, so only the very same bytes continue the open stream.
  const bool streaming =
      stream_.is_open() && stream_bytes_ == bytes && stream_size_ == size && stream_format_ == format;
  // The stream cannot rewind: rows above where it has got to make this a repeat request.
  if (!streaming || (count > 0 && stream_.next_row() > first)) {
    stream_bytes_.reset();
    streamed_.remove_if([](const Streamed& s) { return s.id.expired(); });
    const auto seen = std::find_if(streamed_.begin(), streamed_.end(), [&](const Streamed& s) {
      return s.id.Is(bytes) && s.size == size && s.format == format;
    });
    if (seen != streamed_.end()) {
      // A status-only question about a picture streamed without failure answers at once, without a
      // whole decode.
      if (count == 0 && !seen->failed) return {Status::kOk, nullptr, 0};
      // Second request at this size: decode whole and keep it.
      const Whole whole = Decoded(bytes, size, format);
      if (whole.status != Status::kOk) return {whole.status, nullptr, 0};
      return RowsOf(*whole.pixels, first, count);
    }
    // Opening drops any other open stream; the record makes this picture's next restart decode
    // whole.
    if (IsTruncatedJpeg(*bytes) || !stream_.Open(*bytes, size, format)) return {};
    ++decodes_;
    stream_bytes_ = bytes;
    stream_size_ = size;
    stream_format_ = format;
    streamed_.push_back(Streamed{PictureId(bytes), size, format});
  }
  if (count == 0) return {Status::kOk, nullptr, 0};

  const std::ptrdiff_t stride = RowStride(size.width, format);
  // With direct, the band only takes skipped rows one at a time, so one row suffices; otherwise it
  // holds all count rows.
  const std::size_t wanted = std::size_t(stride) * std::size_t(direct ? 1 : count);
  if (wanted > band_bytes_) {
    band_.reset();  // the old band's memory goes first
    band_bytes_ = 0;
    band_.reset(new (std::nothrow) std::uint8_t[wanted]);
    if (!band_) return {Status::kNoMemory, nullptr, 0};
    band_bytes_ = wanted;
  }
  // Rows above first are decoded into the band with stride 0, each over the last, and thrown away.
  bool read = true;
  while (read && stream_.next_row() < first) read = stream_.Read(band_.get(), 0, 1);
  if (read) read = direct ? stream_.Read(direct, direct_stride, count) : stream_.Read(band_.get(), stride, count);
  // The stream closes after its last row or on failure, so its bytes need not be held any more.
  if (!stream_.is_open()) stream_bytes_.reset();
  if (!read) {
    // A later status-only question then goes through Decoded instead of answering kOk unchecked.
    for (Streamed& s : streamed_) {
      if (s.id.Is(bytes) && s.size == size && s.format == format) s.failed = true;
    }
    return {Status::kUndecodable, nullptr, 0};
  }
  if (direct) return {Status::kOk, nullptr, 0};
  return {Status::kOk, band_.get(), stride};
}

void PictureSource::Clear() {
  // Closing both streams too drops libjpeg's hold on any bytes.
  kept_.clear();
  streamed_.clear();
  stream_.Close();
  whole_.Close();
  stream_bytes_.reset();
}

}  // namespace kx::report::raster
