#pragma once
// Passwords as the security handlers take them. RC4: Windows-1252 bytes, one per
// character; a character without a byte would be turned into "?" and the password
// weakened without a word, so such a password is refused instead. AES-256: UTF-8 after
// SASLprep, which refuses control characters, unassigned code points and the like.

#include <string>
#include <string_view>

#include "pdf/pdf_error.h"
#include "pdf/pdf_export_settings.h"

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

// The same for the chosen cipher.
std::string PasswordRefusal(std::u16string_view password, std::string_view which, PdfEncryption encryption);
std::string PasswordBytes(std::u16string_view password, std::string_view which, PdfEncryption encryption);

// The text of stored password bytes, for showing them in a form again.
std::u16string PasswordText(std::string_view bytes, PdfEncryption encryption);

}  // namespace kx::pdf
