#pragma once
// Passwords as the format's AES-256 security handler takes them: prepared with SASLprep
// (RFC 4013: spaces mapped, soft hyphens and joiners removed, NFKC, prohibited characters
// refused, unassigned ones let through as in a query) and written as UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace kx::platform {

struct SaslPrepResult {
  std::string utf8;                    // the prepared password
  std::optional<std::size_t> refused;  // else: the offset (UTF-16 units) of the first character it refuses
};

SaslPrepResult SaslPrep(std::u16string_view password);

}  // namespace kx::platform
