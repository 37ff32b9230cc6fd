#pragma once
// The template and its artwork, built into the program as plain bytes (see
// certificate/CMakeLists.txt), so that loading them needs no resource system.

#include <optional>
#include <string_view>

namespace kx::certificate {

// The folder name that stands for the built-in files wherever a template's pictures
// are resolved against a folder.
inline constexpr char kBuiltInFolder[] = ":/certificate";

// The bytes of the built-in file of that name (no folder part), read where they lie;
// nullopt when no file of that name is built in.
std::optional<std::string_view> BuiltInFile(std::string_view file_name);

}  // namespace kx::certificate
