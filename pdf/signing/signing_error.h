#pragma once
// Failures of signing: an identity file that cannot be used, or a signature that
// cannot be made. The message names the identity file and the reason.

#include <stdexcept>

namespace kx::pdf::signing {

class SigningError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kx::pdf::signing
