#pragma once
// Failures of signing: an identity file that cannot be used, or a signature that
// cannot be made. The message names the identity file and the reason.

#include <stdexcept>
#include <string>

#include "platform/error_place.h"

namespace kx::pdf::signing {

class SigningError : public std::runtime_error, public platform::PlacedError {
 public:
  // `input`: the identity file, or the password file that should open it.
  SigningError(const std::string& message, const std::string& input)
      : std::runtime_error(message), platform::PlacedError({input, ""}) {}
};

}  // namespace kx::pdf::signing
