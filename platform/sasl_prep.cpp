#include "platform/sasl_prep.h"

#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include <vector>

#include "platform/platform_error.h"
#include "platform/text_conversion.h"

namespace kx::platform {

SaslPrepResult SaslPrep(std::u16string_view password) {
  UErrorCode status = U_ZERO_ERROR;
  UStringPrepProfile* profile = usprep_openByType(USPREP_RFC4013_SASLPREP, &status);
  if (U_FAILURE(status)) throw PlatformError(std::string("SASLprep is not available: ") + u_errorName(status));
  // A password is checked as a query, not stored: characters newer than the profile's
  // Unicode 3.2 (emoji among them) pass as they are, as readers that open the file see them.
  // NFKC may make a string longer; three times the length is more than any expansion here.
  std::vector<UChar> prepared(password.size() * 3 + 16);
  UParseError where{};
  const int32_t length = usprep_prepare(profile, password.data(), static_cast<int32_t>(password.size()),
                                        prepared.data(), static_cast<int32_t>(prepared.size()), USPREP_ALLOW_UNASSIGNED, &where,
                                        &status);
  usprep_close(profile);
  SaslPrepResult result;
  if (status == U_STRINGPREP_PROHIBITED_ERROR || status == U_STRINGPREP_UNASSIGNED_ERROR ||
      status == U_STRINGPREP_CHECK_BIDI_ERROR) {
    result.refused = where.offset >= 0 ? static_cast<std::size_t>(where.offset) : 0;
    return result;
  }
  if (U_FAILURE(status)) throw PlatformError(std::string("SASLprep failed: ") + u_errorName(status));
  result.utf8 = Utf16ToUtf8(std::u16string_view(prepared.data(), static_cast<std::size_t>(length)));
  return result;
}

}  // namespace kx::platform
