#pragma once
// Base64 (RFC 4648, standard alphabet) for pictures held inside report files.

#include <optional>
#include <string>
#include <string_view>

namespace kx::report {

// Decodes text; white space is skipped, padding is optional. nullopt for anything malformed.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace kx::report
