/*
 * Keeps encoded JPEGs in a list, oldest first, within a byte budget. Find compares every field of
 * each key in turn. Store first removes any entry with the same key, then drops the oldest entries
 * until the new image fits.
 */
#include "pdf/encoded_picture_cache.h"

#include <algorithm>
#include <new>
#include <utility>

namespace kx::pdf {

bool EncodedPictureKey::SameAs(const EncodedPictureKey& o) const {
  return view.text == o.view.text && view.hold == o.view.hold && width == o.width && height == o.height &&
         scale == o.scale && offset_x == o.offset_x && offset_y == o.offset_y && quality == o.quality;
}

EncodedPictureCache::Entry* EncodedPictureCache::Find(const EncodedPictureKey& key) {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key.SameAs(key); });
  if (found == entries_.end()) return nullptr;
  // hits_ counts only successful lookups.
  ++hits_;
  return &*found;
}

void EncodedPictureCache::Store(EncodedPictureKey key, std::string_view jpeg) {
  // An image over the whole budget is refused without evicting anything.
  if (jpeg.size() > max_bytes_) return;
  entries_.remove_if([&](const Entry& e) {
    if (!e.key.SameAs(key)) return false;
    bytes_ -= e.jpeg.size();
    return true;
  });
  while (!entries_.empty() && bytes_ + jpeg.size() > max_bytes_) {
    bytes_ -= entries_.front().jpeg.size();
    entries_.pop_front();
  }
  try {
    entries_.push_back(Entry{std::move(key), std::string(jpeg), std::nullopt});
  } catch (const std::bad_alloc&) {
    return;  // the image is written all the same; only the next one is not spared
  }
  // bytes_ grows only after the append has succeeded, so the total stays exact.
  bytes_ += jpeg.size();
  ++stores_;
}

}  // namespace kx::pdf
