#pragma once
// The language a piece of text is set in, as far as it decides which face draws
// it: Han looks different in Japanese, Korean and Chinese; Urdu is written in
// Nastaliq where Arabic is not.

#include <string>
#include <string_view>

namespace kx::platform {

// The locale that says which language the user reads, by the order of the C
// library's character category: the first non-empty of LC_ALL, LC_CTYPE and LANG,
// else "C".
std::string UserLocaleName();

// fontconfig's tag ("ja", "zh-tw", "ur") for the language of `chars`: the
// language of `locale_name` where that language writes every script of the text
// (Japanese, Korean and Chinese all write Han), else what the text itself shows
// (kana: Japanese; Hangul: Korean), else the usual language of its script (Han:
// Simplified Chinese; Arabic: Arabic). Empty when none of these says anything.
std::string TextLanguage(std::u32string_view chars, std::string_view locale_name);

// How well a family's name says it was drawn for `language`: 0 for the best
// mark ("Noto Sans CJK JP" for "ja", "Noto Nastaliq Urdu" for "ur"), higher for
// lesser ones (TC for Hong Kong, where HK is best), and the highest when the
// name says nothing about it.
int LanguageMarkRank(std::string_view family, std::string_view language);

// True when `word` stands in `name` as a whole word ("Mono" in "Noto Sans Mono
// CJK JP", not in "Monotype Corsiva"), case as given.
bool NameHasWord(std::string_view name, std::string_view word);

}  // namespace kx::platform
