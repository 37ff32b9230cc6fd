#pragma once
// The standard security handler, revision 6: a random 256-bit file key, kept under both
// passwords (each hashed with the revision's SHA-2 and AES rounds and its own salts), the
// permissions sealed with the key, and strings and streams in AES-256-CBC (AESV3), each
// with its own random initialisation vector. The cipher and hashes are libcrypto's.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kx::pdf::aes256 {

struct Revision6Keys {
  std::string file_key;  // 32 bytes
  std::string owner_entry, user_entry;                      // /O and /U, 48 bytes each
  std::string owner_key_entry, user_key_entry;              // /OE and /UE, 32 bytes each
  std::string permissions_entry;                            // /Perms, 16 bytes
};

// Random bytes from libcrypto; tests pass their own source.
using RandomBytes = std::function<std::string(std::size_t)>;
RandomBytes SystemRandom();

// The passwords are prepared UTF-8 (SASLprep); only their first 127 bytes count. An
// empty owner password must already have been replaced by the user password.
Revision6Keys ComputeKeys(std::string_view user_password, std::string_view owner_password,
                          std::int32_t permission_value, const RandomBytes& random);

// The revision's password hash (32 bytes) of the password, an 8-byte salt and, for the
// owner password, the 48-byte /U entry.
std::string PasswordHash(std::string_view password, std::string_view salt, std::string_view user_entry);

// A string or stream of any object: a random 16-byte vector, then AES-256-CBC of the
// bytes with PKCS#7 padding under the file key.
std::string Encrypt(std::string_view file_key, std::string_view plain, const RandomBytes& random);

}  // namespace kx::pdf::aes256
