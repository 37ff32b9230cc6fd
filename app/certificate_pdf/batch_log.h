#pragma once
// --log FILE: what became of every line of a batch, one JSON object a line, for
// pipelines:
//   {"line":3,"name":"ANN","file":"out/Kestrolux Certificate - ANN.pdf","status":"written","reason":""}
// status is "written", "existing" (left alone: --skip-existing), "empty" or "failed".
// Each record is written as the line is reported, so an interrupted batch leaves the
// record of what it did.

#include <cstddef>
#include <string>

namespace kx::app {

class BatchLog {
 public:
  BatchLog() = default;  // records nothing
  // Creates or empties `path`; raises std::runtime_error naming it when it cannot.
  explicit BatchLog(const std::string& path);
  ~BatchLog();
  BatchLog(const BatchLog&) = delete;
  BatchLog& operator=(const BatchLog&) = delete;

  // Returns false when the record could not be written (the reason in error()).
  bool Record(std::size_t line, const std::string& name, const std::string& file, const std::string& status,
              const std::string& reason);
  const std::string& error() const { return error_; }

  // The record's line, without its line end.
  static std::string Line(std::size_t line, const std::string& name, const std::string& file,
                          const std::string& status, const std::string& reason);

 private:
  int fd_ = -1;
  std::string path_;
  std::string error_;
};

}  // namespace kx::app
