#include "platform/sasl_prep.h"

#include <dlfcn.h>
#include <unicode/usprep.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <vector>

#include "platform/platform_error.h"
#include "platform/text_conversion.h"

// ICU's entry points carry its version in their names (usprep_prepare_72); the macros of
// its headers spell them.
#define KX_ICU_NAME_TEXT(name) #name
#define KX_ICU_NAME(name) KX_ICU_NAME_TEXT(name)

namespace kx::platform {

namespace {

// ICU is opened when a password is first prepared rather than linked: its data library
// maps some 30 MB into every process that links it, which report-pdf must not pay for
// (it starts under tight address-space limits) when it writes no AES-256 document.
struct StringPrep {
  decltype(&usprep_openByType) open = nullptr;
  decltype(&usprep_prepare) prepare = nullptr;
  decltype(&usprep_close) close = nullptr;
  decltype(&u_errorName) error_name = nullptr;
};

template <typename Function>
void Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
}

const StringPrep& Icu() {
  static const StringPrep icu = [] {
    StringPrep loaded;
    void* library = dlopen("libicuuc.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return loaded;
    Find(library, KX_ICU_NAME(usprep_openByType), loaded.open);
    Find(library, KX_ICU_NAME(usprep_prepare), loaded.prepare);
    Find(library, KX_ICU_NAME(usprep_close), loaded.close);
    Find(library, KX_ICU_NAME(u_errorName), loaded.error_name);
    return loaded;
  }();
  if (!icu.open || !icu.prepare || !icu.close || !icu.error_name) {
    throw PlatformError("SASLprep is not available: ICU (libicuuc.so." U_ICU_VERSION_SHORT ") cannot be loaded");
  }
  return icu;
}

}  // namespace

SaslPrepResult SaslPrep(std::u16string_view password) {
  const StringPrep& icu = Icu();
  UErrorCode status = U_ZERO_ERROR;
  UStringPrepProfile* profile = icu.open(USPREP_RFC4013_SASLPREP, &status);
  if (U_FAILURE(status)) throw PlatformError(std::string("SASLprep is not available: ") + icu.error_name(status));
  // A password is checked as a query, not stored: characters newer than the profile's
  // Unicode 3.2 (emoji among them) pass as they are, as readers that open the file see them.
  // NFKC may make a string longer; three times the length is more than any expansion here.
  std::vector<UChar> prepared(password.size() * 3 + 16);
  UParseError where{};
  const int32_t length =
      icu.prepare(profile, password.data(), static_cast<int32_t>(password.size()), prepared.data(),
                  static_cast<int32_t>(prepared.size()), USPREP_ALLOW_UNASSIGNED, &where, &status);
  icu.close(profile);
  SaslPrepResult result;
  if (status == U_STRINGPREP_PROHIBITED_ERROR || status == U_STRINGPREP_UNASSIGNED_ERROR ||
      status == U_STRINGPREP_CHECK_BIDI_ERROR) {
    result.refused = where.offset >= 0 ? static_cast<std::size_t>(where.offset) : 0;
    return result;
  }
  if (U_FAILURE(status)) throw PlatformError(std::string("SASLprep failed: ") + icu.error_name(status));
  result.utf8 = Utf16ToUtf8(std::u16string_view(prepared.data(), static_cast<std::size_t>(length)));
  return result;
}

}  // namespace kx::platform
