#pragma once
// Failures of the TrueType reader and subsetter. Font bytes come from outside,
// so every damaged structure ends here with a message naming what is wrong.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kx::pdf::truetype {

class TrueTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  TrueTypeError(const std::string& message, std::string table)
      : std::runtime_error(message), table_(std::move(table)) {}
  // The tag of the table the fault lies in, when the reader knows it.
  const std::string& table() const { return table_; }

 private:
  std::string table_;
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
