#pragma once
// Failures of the report engine.

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/error_place.h"
#include "platform/message_text.h"

namespace kx::report {

class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that should have been a whole number ("'abc' is not a valid integer value").
class ConversionError : public ReportError {
 public:
  explicit ConversionError(const std::string& text) : ReportError(Message(text)) {}

 private:
  // Built by appending: GCC 12 at -O3 reports a false -Wrestrict inside std::string for
  // "literal" + std::string&& (GCC bug 105329).
  static std::string Message(const std::string& text) {
    std::string message = "'";
    message += platform::CutForMessage(text);
    message += "' is not a valid integer value";
    return message;
  }
};

// A report file that cannot be read or makes no sense: "<file>: <JSON pointer>: <problem>",
// the pointer left out where the problem is the whole file's.
class ReportFileError : public ReportError, public platform::PlacedError {
 public:
  ReportFileError(platform::ErrorPlace place, const std::string& problem)
      : ReportError(Message(place, problem)), platform::PlacedError(std::move(place)) {}

 private:
  static std::string Message(const platform::ErrorPlace& place, const std::string& problem) {
    std::string message = place.input;
    message += ": ";
    if (!place.where.empty()) {
      message += platform::CutForMessage(place.where);
      message += ": ";
    }
    message += problem;
    return message;
  }
};

}  // namespace kx::report
