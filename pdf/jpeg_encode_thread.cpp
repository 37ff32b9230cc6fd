#include "pdf/jpeg_encode_thread.h"

#include <utility>

namespace kx::pdf {

JpegEncodeThread::JpegEncodeThread(JpegEncoder& encoder) : encoder_(encoder), thread_([this] { Run(); }) {}

JpegEncodeThread::~JpegEncodeThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void JpegEncodeThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stop_; });
    if (stop_) return;
    if (!error_) {
      const std::uint8_t* first_row = first_row_;
      const int rows = rows_;
      const std::ptrdiff_t stride = stride_;
      lock.unlock();
      std::exception_ptr error;
      try {
        encoder_.WriteRows(first_row, rows, stride);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      error_ = std::move(error);
    }
    pending_ = false;
    changed_.notify_all();
  }
}

void JpegEncodeThread::WaitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !pending_; });
  if (error_) std::rethrow_exception(error_);
}

void JpegEncodeThread::Encode(const std::uint8_t* first_row, int rows, std::ptrdiff_t stride) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitIdle(lock);
    first_row_ = first_row;
    rows_ = rows;
    stride_ = stride;
    pending_ = true;
  }
  changed_.notify_all();
}

void JpegEncodeThread::Close() {
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    stop_ = true;
    error = error_;
  }
  changed_.notify_all();
  thread_.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace kx::pdf
