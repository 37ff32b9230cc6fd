#pragma once
// Failures of the PDF writer.

#include <stdexcept>
#include <string>

namespace kx::pdf {

class PdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output could not be created or written.
class PdfOutputError : public PdfError {
 public:
  using PdfError::PdfError;
};

}  // namespace kx::pdf
