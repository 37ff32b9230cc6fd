#pragma once
// Opens faces on a thread of their own while the caller does other work (an
// export paints its pictures first). The first face opened in a process pays for
// fontconfig's start, several milliseconds of reading its configuration.

#include <cstddef>
#include <thread>
#include <vector>

#include "platform/font_face.h"

namespace kx::platform {

class FontPrefetch {
 public:
  FontPrefetch() = default;
  // Starts opening `requests` through FontFace::Open, whose cache the caller then
  // finds filled. Failures are dropped here: the caller meets them again when it
  // opens the face itself, and reports them there.
  explicit FontPrefetch(std::vector<FontRequest> requests);
  ~FontPrefetch();  // waits for the thread
  FontPrefetch(const FontPrefetch&) = delete;
  FontPrefetch& operator=(const FontPrefetch&) = delete;

  // Waits until every face has been tried.
  void Wait();
  // The faces opened without error; read it after Wait.
  std::size_t opened() const { return opened_; }

 private:
  std::size_t opened_ = 0;  // written by the thread only, until it is joined
  std::thread thread_;
};

}  // namespace kx::platform
