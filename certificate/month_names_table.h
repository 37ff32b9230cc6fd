#pragma once
// The month-name table made from Qt's locale data when building (see
// month_names/generate_month_names.cpp). Language, script and territory numbers are
// Qt's; nothing outside month_names.cpp needs them.

#include <cstddef>
#include <cstdint>

namespace kx::certificate::month_table {

struct Code {
  const char* code;  // language lower case, territory upper case, script as written ("Latn")
  std::uint16_t id;
};

// A language, script and territory whose months differ from the same with the territory
// left out (or, for a script alone, from the language alone).
struct Exception {
  std::uint16_t language;
  std::uint16_t script;
  std::uint16_t territory;
  std::uint16_t set;
};

extern const char* const kNames[];                  // UTF-8
extern const std::uint16_t kSets[][12];             // per set, its names; set 0 is the C locale's
extern const std::size_t kSetCount;
extern const Code kLanguageCodes[];                 // sorted by code
extern const std::size_t kLanguageCodeCount;
extern const Code kScriptCodes[];                   // sorted by code
extern const std::size_t kScriptCodeCount;
extern const Code kTerritoryCodes[];                // sorted by code
extern const std::size_t kTerritoryCodeCount;
extern const std::uint16_t kLanguageSets[];         // per language, the set of the language alone
extern const std::size_t kLanguageCount;
extern const Exception kExceptions[];               // sorted by language, script, territory
extern const std::size_t kExceptionCount;

}  // namespace kx::certificate::month_table
