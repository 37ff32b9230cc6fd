// Reads the input as a settings file and looks up the launch token's key. Contract:
// no crash and no undefined behaviour on any bytes; only a plain string carries text;
// a file without '=' holds no key; a comment line put in front changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/launch/ini_settings_reader.h"

namespace {

using kx::app::IniValue;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

bool Same(const IniValue& a, const IniValue& b) { return a.kind == b.kind && a.text == b.text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const IniValue value = kx::app::ReadIniGeneralValue(file, "launch_token");
  if (value.kind != IniValue::Kind::kString && !value.text.empty()) Fail("text without a plain string");
  if (file.find('=') == std::string_view::npos && value.kind != IniValue::Kind::kAbsent) Fail("a key without '='");
  if (!Same(value, kx::app::ReadIniGeneralValue(file, "launch_token"))) Fail("two readings differ");
  // A byte-order mark is taken only at the very start, so only without one.
  if (file.substr(0, 3) != "\xEF\xBB\xBF") {
    const std::string commented = "; a comment\n" + std::string(file);
    if (!Same(value, kx::app::ReadIniGeneralValue(commented, "launch_token"))) Fail("a comment line changed the value");
  }
  return 0;
}
