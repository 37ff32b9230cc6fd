#pragma once
// One key of the general section of an INI settings file, read the way Qt's INI
// settings read it (sections, quoting, escapes, comments, line ends), without Qt.
// Only plain string values are followed; any other form is reported as such, so a
// caller never takes it for a different string.

#include <string>
#include <string_view>

namespace kx::app {

struct IniValue {
  enum class Kind {
    kAbsent,  // no such key in the general section
    kString,  // a plain string, in text
    kOther,   // there, or perhaps there, but not as a plain string this reader follows
              // (a list, a serialised value, a key escape of doubtful reading)
  };
  Kind kind = Kind::kAbsent;
  std::u16string text;
};

// The last value of key in the general section ("[General]", any case, or the lines
// before the first section) of the file's bytes.
IniValue ReadIniGeneralValue(std::string_view file, std::string_view key);

}  // namespace kx::app
