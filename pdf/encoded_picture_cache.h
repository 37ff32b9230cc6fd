#pragma once
// JPEG images of painted views kept from one export to the next: a batch of
// documents that all place the same picture paints and encodes it once. Only
// views whose painter gives a key (report::ViewPainter::KeyOf) are kept, under
// that key and everything the exporter adds to the painting and the encoding.

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "report/view_painter.h"

namespace kx::pdf {

struct EncodedPictureKey {
  report::PaintKey view;
  int width = 0;  // of the bitmap, pixels
  int height = 0;
  double scale = 1;
  double offset_x = 0;
  double offset_y = 0;
  int quality = 0;

  bool SameAs(const EncodedPictureKey& o) const;
};

class EncodedPictureCache {
 public:
  struct Entry {
    EncodedPictureKey key;
    std::string jpeg;
    // Taken when first needed: a single document never needs it.
    std::optional<std::array<std::uint8_t, 16>> digest;
  };

  // Larger images are not kept; the oldest go when the total would exceed it.
  explicit EncodedPictureCache(std::size_t max_bytes = kDefaultMaxBytes) : max_bytes_(max_bytes) {}

  // The entry stays valid until the next Store.
  Entry* Find(const EncodedPictureKey& key);
  void Store(EncodedPictureKey key, std::string_view jpeg);

  std::size_t hits() const { return hits_; }
  std::size_t stores() const { return stores_; }
  std::size_t size() const { return entries_.size(); }

  static constexpr std::size_t kDefaultMaxBytes = std::size_t{64} << 20;

 private:
  std::list<Entry> entries_;  // oldest first
  std::size_t bytes_ = 0;
  std::size_t max_bytes_;
  std::size_t hits_ = 0;
  std::size_t stores_ = 0;
};

}  // namespace kx::pdf
