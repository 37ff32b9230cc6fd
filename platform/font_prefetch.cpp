#include "platform/font_prefetch.h"

#include <exception>
#include <system_error>
#include <utility>

namespace kx::platform {

FontPrefetch::FontPrefetch(std::vector<FontRequest> requests) {
  if (requests.empty()) return;
  try {
    thread_ = std::thread([this, requests = std::move(requests)] {
      for (const FontRequest& request : requests) {
        try {
          FontFace::Open(request);
          ++opened_;
        } catch (const std::exception&) {
          // Met again, and reported, where the face is needed.
        }
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the faces are opened when they are needed, as without us.
  }
}

FontPrefetch::~FontPrefetch() { Wait(); }

void FontPrefetch::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace kx::platform
