#pragma once
// Failures of the TrueType reader and subsetter. Font bytes come from outside,
// so every damaged structure ends here with a message naming what is wrong.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kx::pdf::truetype {

class TrueTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<file>: <message>": the reader sees only bytes, so whoever read them from a
// file names it in front of the reader's own message.
inline std::string InFontFile(std::string_view file, std::string_view message) {
  std::string text(file);
  text += ": ";
  text += message;
  return text;
}

}  // namespace kx::pdf::truetype
