#pragma once
// Encodes bands of rows on a second thread while the calling thread paints the
// next band: painting and encoding of a picture then overlap. The encoder sees
// the same rows in the same order as on one thread, so the stream is the same.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "pdf/jpeg_encoder.h"

namespace kx::pdf {

class JpegEncodeThread {
 public:
  // Starts the thread; `encoder` has been started and outlives this object.
  // Throws std::system_error when no thread can be started.
  explicit JpegEncodeThread(JpegEncoder& encoder);
  // Stops the thread without waiting for bands handed over but not begun.
  ~JpegEncodeThread();
  JpegEncodeThread(const JpegEncodeThread&) = delete;
  JpegEncodeThread& operator=(const JpegEncodeThread&) = delete;

  // Waits until the band handed over before is encoded, then hands this one over.
  // Its memory must stay unchanged until the next Encode or Close returns. An
  // error of the encoder (on an earlier band) is thrown here instead.
  void Encode(const std::uint8_t* first_row, int rows, std::ptrdiff_t stride);
  // Waits for the last band, ends the thread and throws the encoder's error if it
  // had one. The encoder is then the caller's again.
  void Close();

 private:
  void Run();
  // With `lock` held: waits until no band is pending, then throws a stored error.
  void WaitIdle(std::unique_lock<std::mutex>& lock);

  JpegEncoder& encoder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::uint8_t* first_row_ = nullptr;
  int rows_ = 0;
  std::ptrdiff_t stride_ = 0;
  bool pending_ = false;  // a band is handed over and not yet encoded
  bool stop_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: starts once the rest is in place
};

}  // namespace kx::pdf
