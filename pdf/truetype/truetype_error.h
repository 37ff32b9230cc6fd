#pragma once
// Failures of the TrueType reader and subsetter. Font bytes come from outside,
// so every damaged structure ends here with a message naming what is wrong.

#include <stdexcept>
#include <string>

namespace kx::pdf::truetype {

class TrueTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kx::pdf::truetype
