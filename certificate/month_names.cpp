/*
 * Maps a locale name such as "de_AT.UTF-8" to twelve month names from the generated table.
 * SplitLocaleName cuts the name into language, script and territory tags; SetOf turns each tag
 * into a table number by binary search, then takes the most precise exception the table holds
 * before falling back to the language's own set; MonthNamesOf reads that set's name indices. A
 * name that is "C", unreadable or of an unknown language gives set 0, the C locale's names.
 */
#include "certificate/month_names.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "certificate/month_names_table.h"

namespace kx::certificate {

namespace {

using month_table::Code;

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Changes only ASCII letters, with no locale rules, because the code tables hold languages in
// lower case and territories in upper case.
std::string AsciiCase(std::string_view tag, bool upper) {
  std::string out(tag);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Binary search over a table sorted by code; the comparison is case-sensitive, so callers bring a
// tag to the table's case first. Returns the table's number for the code, or nullopt when it is
// absent.
std::optional<std::uint16_t> Find(const Code* codes, std::size_t count, std::string_view code) {
  const Code* end = codes + count;
  const Code* it = std::lower_bound(codes, end, code, [](const Code& c, std::string_view v) { return c.code < v; });
  if (it == end || it->code != code) return std::nullopt;
  return it->id;
}

struct LocaleTags {
  std::string_view language, script, territory;
};

// Qt's reading: tags parted by '_', '-', '.' or '@', each a run of ASCII letters and
// digits; the language (2 or 3 characters) first, then a script if the tag is one Qt
// knows, then the territory; reading stops at the first tag that is not such a run, and
// what follows the territory ("UTF-8", "@euro", "@latin") is left aside.
std::optional<LocaleTags> SplitLocaleName(std::string_view name) {
  enum class State { kLanguage, kScript, kTerritory, kDone };
  LocaleTags tags;
  State state = State::kLanguage;
  while (!name.empty() && state != State::kDone) {
    // A tag runs to the next separator or to the end; find_first_of gives npos at the end, which
    // min turns into the size.
    const std::string_view tag = name.substr(0, std::min(name.find_first_of("_-.@"), name.size()));
    // An empty tag (two separators together) or one with other characters ends reading, and the
    // tags read so far stand: "en_?x" keeps only the language en.
    if (tag.empty() || !std::all_of(tag.begin(), tag.end(), IsAsciiLetterOrDigit)) break;
    name.remove_prefix(tag.size());
    const bool more = !name.empty();
    if (more) name.remove_prefix(1);
    switch (state) {
      case State::kLanguage:
        // A first tag of any other length makes the whole name unreadable: "POSIX", five letters,
        // gives nullopt.
        if (tag.size() != 2 && tag.size() != 3) return std::nullopt;
        tags.language = tag;
        state = more ? State::kScript : State::kDone;
        break;
      case State::kScript:
        // Only a four-character tag found in exact case is a script: "de_Latn_AT" gives script
        // Latn and territory AT, while "de_latn" reads latn as a territory.
        if (tag.size() == 4 && Find(month_table::kScriptCodes, month_table::kScriptCodeCount, tag)) {
          tags.script = tag;
          state = more ? State::kTerritory : State::kDone;
          break;
        }
        tags.territory = tag;
        state = State::kDone;
        break;
      case State::kTerritory:
        tags.territory = tag;
        state = State::kDone;
        break;
      case State::kDone:
        break;
    }
  }
  // The state is still kLanguage only when the name was empty or its first tag broke the loop, so
  // "" gives nullopt.
  if (state == State::kLanguage) return std::nullopt;
  return tags;
}

int SetOf(std::string_view locale_name) {
  if (locale_name == "C") return 0;
  const auto tags = SplitLocaleName(locale_name);
  if (!tags) return 0;
  const auto language =
      Find(month_table::kLanguageCodes, month_table::kLanguageCodeCount, AsciiCase(tags->language, false));
  // A language number past kLanguageSets also falls back to set 0, so the array read at the end
  // stays within the table.
  if (!language || *language >= month_table::kLanguageCount) return 0;
  // An unknown script or territory becomes 0 and is then ignored rather than failing: "de_XX"
  // gives the language's own set.
  const std::uint16_t script =
      tags->script.empty() ? 0 : Find(month_table::kScriptCodes, month_table::kScriptCodeCount, tags->script).value_or(0);
  const std::uint16_t territory =
      tags->territory.empty()
          ? 0
          : Find(month_table::kTerritoryCodes, month_table::kTerritoryCodeCount, AsciiCase(tags->territory, true))
                .value_or(0);

  const month_table::Exception* begin = month_table::kExceptions;
  const month_table::Exception* end = begin + month_table::kExceptionCount;
  // Orders exceptions by language, script and territory, the order kExceptions is sorted in, so
  // lower_bound lands on an exact triple when there is one.
  auto key = [](const month_table::Exception& e) { return std::tie(e.language, e.script, e.territory); };
  auto exception = [&](std::uint16_t s, std::uint16_t t) -> const month_table::Exception* {
    const month_table::Exception sought{*language, s, t, 0};
    const auto* it = std::lower_bound(begin, end, sought, [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return it != end && key(*it) == key(sought) ? it : nullptr;
  };
  // The most precise combination the table names, as the table holds only departures
  // from the combination one step less precise.
  if (territory != 0) {
    // With no script, "de_AT" looks up (German, 0, Austria); when that is absent it falls through
    // to the language's set.
    if (const auto* e = exception(script, territory)) return e->set;
  }
  if (script != 0) {
    if (const auto* e = exception(script, 0)) return e->set;
  }
  return month_table::kLanguageSets[*language];
}

}  // namespace

MonthNames MonthNamesOf(std::string_view locale_name) {
  const int set = SetOf(locale_name);
  MonthNames names;
  // The views point into the static kNames strings, so they stay valid for the program's life.
  for (std::size_t m = 0; m < names.size(); ++m) names[m] = month_table::kNames[month_table::kSets[set][m]];
  return names;
}

std::string_view DateLocaleName(const char* lc_all, const char* lc_time, const char* lang) {
  for (const char* value : {lc_all, lc_time, lang}) {
    // An empty value counts as unset, so an empty LC_ALL defers to LC_TIME. The result views the
    // given string; SystemMonthNames uses it at once.
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

MonthNames SystemMonthNames() {
  return MonthNamesOf(DateLocaleName(std::getenv("LC_ALL"), std::getenv("LC_TIME"), std::getenv("LANG")));
}

}  // namespace kx::certificate
