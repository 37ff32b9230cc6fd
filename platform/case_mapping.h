#pragma once
// Full, locale-aware upper-casing by ICU: ß → SS, ﬁ → FI, և → ԵՒ, Turkish and Azeri
// i → İ, Greek capitals without accents, Lithuanian dots removed.

#include <string>
#include <string_view>

namespace kx::platform {

// The ICU locale id of a POSIX locale name as LANG holds it: "tr_TR.UTF-8" → "tr_TR",
// "sr_RS@latin" → "sr_Latn_RS", "de-AT" → "de_AT". "C", "POSIX", "" and names that do not
// start with a language of 2 or 3 letters give "", ICU's root rules.
std::string IcuLocaleId(std::string_view posix_name);

// The locale names casing follows: the first non-empty of LC_ALL, LC_CTYPE, LC_TIME and
// LANG (null for unset), else "C". LC_TIME is read as the date line reads it, so a user
// who set only that gets names and dates under one locale.
std::string_view CaseLocaleName(const char* lc_all, const char* lc_ctype, const char* lc_time, const char* lang);

// `text` upper-cased under the rules of `icu_locale` (an IcuLocaleId result; "" for
// root). The result may be longer than the text. Lone surrogates are kept as they are.
std::u16string ToUpper(std::u16string_view text, const std::string& icu_locale);

// ToUpper under this process's locale environment, read once.
std::u16string ToUpperLocale(std::u16string_view text);

}  // namespace kx::platform
