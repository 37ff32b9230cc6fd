#pragma once
// Passwords as the RC4 security handler takes them: Windows-1252 bytes, one per character.
// A character without a byte would be turned into "?" and the password weakened without a
// word, so such a password is refused instead.

#include <string>
#include <string_view>

#include "pdf/pdf_error.h"

namespace kx::pdf {

class PdfPasswordError : public PdfError {
 public:
  using PdfError::PdfError;
};

// Empty when `password` converts exactly; otherwise the message refusing it, naming
// `which` password it is ("user", "owner") and its first character without a byte.
std::string PasswordRefusal(std::u16string_view password, std::string_view which);

// The password's Windows-1252 bytes; raises PdfPasswordError with PasswordRefusal's
// message when a character has none.
std::string PasswordBytes(std::u16string_view password, std::string_view which);

}  // namespace kx::pdf
