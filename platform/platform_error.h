#pragma once
// Base of the exceptions thrown by the platform layer.

#include <stdexcept>
#include <string>

namespace kx::platform {

class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kx::platform
