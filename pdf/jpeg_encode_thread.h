#pragma once
// Encodes bands of rows on a second thread while the calling thread paints the
// next band: painting and encoding of a picture then overlap. The encoder sees
// the same rows in the same order as on one thread, so the stream is the same.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "pdf/jpeg_encoder.h"

namespace kx::pdf {

class JpegEncodeThread {
 public:
  // Starts the thread; `encoder` has been started and outlives this object. At
  // most `in_flight` bands are handed over and not yet encoded: the caller paints
  // into one more buffer than that. Throws std::system_error when no thread can
  // be started.
  JpegEncodeThread(JpegEncoder& encoder, int in_flight);
  // Stops the thread without waiting for bands handed over but not begun.
  ~JpegEncodeThread();
  JpegEncodeThread(const JpegEncodeThread&) = delete;
  JpegEncodeThread& operator=(const JpegEncodeThread&) = delete;

  // Waits until fewer than `in_flight` bands are left to encode, then hands this
  // one over. Its memory must stay unchanged until `in_flight` more Encode calls
  // or Close have returned. An error of the encoder (on an earlier band) is
  // thrown here instead.
  void Encode(const std::uint8_t* first_row, int rows, std::ptrdiff_t stride);
  // Waits for the last band, ends the thread and throws the encoder's error if it
  // had one. The encoder is then the caller's again.
  void Close();

 private:
  struct Band {
    const std::uint8_t* first_row;
    int rows;
    std::ptrdiff_t stride;
  };
  void Run();

  JpegEncoder& encoder_;
  const std::size_t in_flight_;
  std::mutex mutex_;
  std::condition_variable work_;  // the thread waits for a band
  std::condition_variable room_;  // the caller waits for a band to be done
  std::deque<Band> bands_;        // the front one is being encoded
  bool stop_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: starts once the rest is in place
};

}  // namespace kx::pdf
