#include "pdf/pdf_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "pdf/pdf_error.h"

namespace kx::pdf {

void PdfOutput::Write(std::string_view bytes) {
  Put(bytes);
  offset_ += bytes.size();
}

namespace {

std::string SystemMessage(int error) { return std::strerror(error); }

class FileOutput final : public PdfOutput {
 public:
  explicit FileOutput(std::string path) : path_(std::move(path)) {
    const std::filesystem::path target(path_);
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
      throw PdfOutputError("Cannot create file \"" + path_ + "\". " + SystemMessage(errno));
    }
    temp_path_ = name.data();
    // mkstemp makes the file private; give it the mode a newly created file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    buffer_.reserve(kBufferSize);
  }

  ~FileOutput() override { Abandon(); }

  void Commit() override {
    if (fd_ < 0) throw PdfOutputError("Cannot write file \"" + path_ + "\": already closed");
    Flush();
    if (close(fd_) != 0) {
      fd_ = -1;
      Fail(errno);
    }
    fd_ = -1;
    if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) Fail(errno);
    temp_path_.clear();
  }

  void Abandon() noexcept override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_path_.empty()) unlink(temp_path_.c_str());
    temp_path_.clear();
  }

 protected:
  void Put(std::string_view bytes) override {
    if (fd_ < 0) throw PdfOutputError("Cannot write file \"" + path_ + "\": already closed");
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
    if (bytes.size() >= kBufferSize) {
      WriteAll(bytes);
    } else {
      buffer_.append(bytes);
    }
  }

 private:
  static constexpr size_t kBufferSize = 1 << 16;

  void Flush() {
    WriteAll(buffer_);
    buffer_.clear();
  }

  void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  [[noreturn]] void Fail(int error) {
    const std::string message = "Cannot write file \"" + path_ + "\". " + SystemMessage(error);
    Abandon();
    throw PdfOutputError(message);
  }

  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
  std::string buffer_;
};

class StreamOutput final : public PdfOutput {
 public:
  explicit StreamOutput(std::ostream& stream) : stream_(stream) {}
  void Commit() override {
    stream_.flush();
    if (!stream_) throw PdfOutputError("Cannot write to the output stream");
  }
  void Abandon() noexcept override {}

 protected:
  void Put(std::string_view bytes) override {
    stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream_) throw PdfOutputError("Cannot write to the output stream");
  }

 private:
  std::ostream& stream_;
};

}  // namespace

std::unique_ptr<PdfOutput> OpenFileOutput(const std::string& path) { return std::make_unique<FileOutput>(path); }

std::unique_ptr<PdfOutput> OpenStreamOutput(std::ostream& stream) { return std::make_unique<StreamOutput>(stream); }

}  // namespace kx::pdf
