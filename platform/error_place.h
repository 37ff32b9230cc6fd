#pragma once
// Where an error lies in what the user gave: the input (a file's name, standard input),
// and the place in it (a JSON pointer, "line 12", an object); an empty place means the
// input as a whole. Errors about input carry one beside their message, so that a caller
// can act on it (a log line, a message box, a retry) without taking the text apart.

#include <exception>
#include <string>
#include <utility>

namespace kx::platform {

struct ErrorPlace {
  std::string input;
  std::string where;
};

// Mixed into the exception classes of input errors.
class PlacedError {
 public:
  const ErrorPlace& place() const { return place_; }

 protected:
  explicit PlacedError(ErrorPlace place) : place_(std::move(place)) {}
  ~PlacedError() = default;

 private:
  ErrorPlace place_;
};

// The place an exception carries, or null.
inline const ErrorPlace* PlaceOf(const std::exception& error) {
  const auto* placed = dynamic_cast<const PlacedError*>(&error);
  return placed ? &placed->place() : nullptr;
}

}  // namespace kx::platform
