#pragma once
// Failures of the report engine.

#include <stdexcept>
#include <string>

#include "platform/message_text.h"

namespace kx::report {

class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that should have been a whole number ("'abc' is not a valid integer value").
class ConversionError : public ReportError {
 public:
  explicit ConversionError(const std::string& text)
      : ReportError("'" + platform::CutForMessage(text) + "' is not a valid integer value") {}
};

// A report file that cannot be read or makes no sense.
class ReportFileError : public ReportError {
 public:
  using ReportError::ReportError;
};

}  // namespace kx::report
