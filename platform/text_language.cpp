#include "platform/text_language.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

#include <fontconfig/fontconfig.h>
#include <hb.h>

namespace kx::platform {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Primary(std::string_view tag) { return tag.substr(0, std::min(tag.find('-'), tag.size())); }

// fontconfig's tag for a locale name ("zh_TW.UTF-8" gives "zh-tw"); empty for
// the C locale, which names no language.
std::string LocaleLanguage(std::string_view locale_name) {
  const std::string name(locale_name);
  if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return {};
  FcChar8* normal = FcLangNormalize(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (normal == nullptr) return {};
  std::string tag = Lower(reinterpret_cast<const char*>(normal));
  FcStrFree(normal);
  return tag;
}

// Whether `language` writes `script`, seen in the characters of `chars` that
// belong to it. fontconfig's orthographies leave out the Han of Korean and of
// Hong Kong Chinese, which both write it.
bool Writes(std::string_view language, hb_script_t script, std::u32string_view chars, hb_unicode_funcs_t* unicode) {
  const std::string_view primary = Primary(language);
  if (script == HB_SCRIPT_HAN && (primary == "ja" || primary == "ko" || primary == "zh")) return true;
  const std::string tag(language);
  const FcCharSet* orthography = FcLangGetCharSet(reinterpret_cast<const FcChar8*>(tag.c_str()));
  if (orthography == nullptr) return false;
  for (char32_t c : chars) {
    if (hb_unicode_script(unicode, c) == script && FcCharSetHasChar(orthography, c)) return true;
  }
  return false;
}

}  // namespace

std::string UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

std::string TextLanguage(std::u32string_view chars, std::string_view locale_name) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::set<hb_script_t> scripts;
  for (char32_t c : chars) {
    const hb_script_t script = hb_unicode_script(unicode, c);
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) {
      scripts.insert(script);
    }
  }
  if (scripts.empty()) return {};
  const std::string user = LocaleLanguage(locale_name);
  if (!user.empty() && std::all_of(scripts.begin(), scripts.end(), [&](hb_script_t script) {
        return Writes(user, script, chars, unicode);
      })) {
    return user;
  }
  if (scripts.count(HB_SCRIPT_HIRAGANA) != 0 || scripts.count(HB_SCRIPT_KATAKANA) != 0) return "ja";
  if (scripts.count(HB_SCRIPT_HANGUL) != 0) return "ko";
  if (scripts.count(HB_SCRIPT_HAN) != 0) return "zh-cn";
  if (scripts.count(HB_SCRIPT_ARABIC) != 0) return "ar";
  return {};
}

int LanguageMarkRank(std::string_view family, std::string_view language) {
  struct Marks {
    std::string_view language;
    std::array<std::string_view, 3> words;  // best first; empty ones end the list
  };
  // Faces drawn for one language say so in their names: the region of a CJK
  // family, the Nastaliq style Urdu is written in.
  static constexpr Marks kMarks[] = {
      {"ja", {"JP", "Japanese"}},  {"ko", {"KR", "Korean"}},        {"zh-cn", {"SC"}},
      {"zh-sg", {"SC"}},           {"zh", {"SC"}},                   {"zh-tw", {"TC"}},
      {"zh-hk", {"HK", "TC"}},     {"zh-mo", {"HK", "TC"}},          {"ur", {"Nastaliq", "Nastaleeq"}},
  };
  for (const Marks& marks : kMarks) {
    if (marks.language != language) continue;
    int rank = 0;
    for (std::string_view word : marks.words) {
      if (word.empty()) break;
      if (NameHasWord(family, word)) return rank;
      ++rank;
    }
    return rank;
  }
  return 0;
}

bool NameHasWord(std::string_view name, std::string_view word) {
  for (std::size_t at = name.find(word); at != std::string_view::npos; at = name.find(word, at + 1)) {
    const bool starts = at == 0 || name[at - 1] == ' ' || name[at - 1] == '-';
    const std::size_t end = at + word.size();
    const bool ends = end == name.size() || name[end] == ' ' || name[end] == '-';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace kx::platform
