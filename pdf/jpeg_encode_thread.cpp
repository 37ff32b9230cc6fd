/*
 * Feeds painted bands to the encoder on a worker thread, in the order they are handed over,
 * through a queue shared under one mutex. Encode blocks while in_flight_ bands are queued, and the
 * first encoder error empties the queue and is rethrown by the next Encode or by Close.
 */
#include "pdf/jpeg_encode_thread.h"

#include <algorithm>
#include <utility>

namespace kx::pdf {

JpegEncodeThread::JpegEncodeThread(JpegEncoder& encoder, int in_flight)
    : encoder_(encoder), in_flight_(static_cast<std::size_t>(std::max(1, in_flight))), thread_([this] { Run(); }) {}

JpegEncodeThread::~JpegEncodeThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void JpegEncodeThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return !bands_.empty() || stop_; });
    if (stop_) return;
    // The band stays at the front while it is encoded, so it still counts against in_flight_ and
    // its rows stay in use.
    const Band band = bands_.front();
    lock.unlock();
    std::exception_ptr error;
    try {
      encoder_.WriteRows(band.first_row, band.rows, band.stride);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) {
      // The bands after a failed one are not encoded.
      error_ = std::move(error);
      bands_.clear();
    } else {
      bands_.pop_front();
    }
    room_.notify_one();
  }
}

void JpegEncodeThread::Encode(const std::uint8_t* first_row, int rows, std::ptrdiff_t stride) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return bands_.size() < in_flight_ || error_; });
    if (error_) std::rethrow_exception(error_);
    bands_.push_back(Band{first_row, rows, stride});
  }
  work_.notify_one();
}

void JpegEncodeThread::Close() {
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return bands_.empty(); });
    stop_ = true;
    error = error_;
  }
  work_.notify_one();
  thread_.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace kx::pdf
