/*
 * Derives the revision-6 encryption entries and encrypts strings and streams with libcrypto.
 * ComputeKeys draws a random file key, hashes each password with its own fresh salts through
 * PasswordHash, and seals the file key under each hash with AES-256-CBC and a zero vector. Cipher
 * and Digest wrap single EVP calls and turn any failure into a runtime_error through Fail, which
 * first clears libcrypto's error queue. Encrypt then uses the file key for each object's data.
 */
#include "pdf/aes256/revision6.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace kx::pdf::aes256 {

namespace {

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};

[[noreturn]] void Fail(const char* what) {
  ERR_clear_error();
  throw std::runtime_error(std::string("AES-256 encryption failed: ") + what);
}

std::string Cipher(const EVP_CIPHER* cipher, std::string_view key, std::string_view iv, std::string_view plain,
                   bool padding) {
  // Owned by the unique_ptr so that the context is freed even when Fail throws.
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> context(EVP_CIPHER_CTX_new());
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  // An empty vector passes null, as ECB needs none.
  const auto* v = iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
  if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, k, v) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0) != 1) {
    Fail("the cipher could not start");
  }
  // Padding adds at most one 16-byte block, and without padding the output is as long as the
  // input, so this is always large enough.
  std::string out(plain.size() + 16, '\0');
  int written = 0, last = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_EncryptUpdate(context.get(), o, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), o + written, &last) != 1) {
    Fail("the cipher refused the data");
  }
  // Trimmed to what was written: 20 bytes with padding give 32, and 32 without padding stay 32.
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

std::string Digest(const EVP_MD* md, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr) != 1) Fail("a hash could not be taken");
  return std::string(reinterpret_cast<char*>(digest), length);
}

// Passwords of up to 127 bytes pass unchanged.
std::string Truncated(std::string_view password) { return std::string(password.substr(0, 127)); }

}  // namespace

RandomBytes SystemRandom() {
  // The count is narrowed to int for RAND_bytes, and a failure throws from inside the returned
  // function.
  return [](std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
      Fail("no random bytes");
    }
    return bytes;
  };
}

std::string PasswordHash(std::string_view password_in, std::string_view salt, std::string_view user_entry) {
  const std::string password = Truncated(password_in);
  std::string k = Digest(EVP_sha256(), password + std::string(salt) + std::string(user_entry));
  // At least 64 rounds; then on until the last byte of a round's E is at most the number
  // of rounds done less 32.
  for (int round = 0;; ) {
    std::string block = password + k + std::string(user_entry);
    std::string k1;
    k1.reserve(block.size() * 64);
    for (int i = 0; i < 64; ++i) k1 += block;
    // K is at least 32 bytes in every round (32, 48 or 64), so the key and vector always exist.
    // The block is repeated 64 times, which makes its length a multiple of 16, so no padding is
    // needed.
    const std::string e = Cipher(EVP_aes_128_cbc(), std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16),
                                 k1, false);
    // The first 16 bytes as a big-endian number, modulo 3: 256 is 1 modulo 3, so their sum does.
    unsigned sum = 0;
    // For example, bytes summing to 301 give 301 % 3 = 1, so SHA-384 is chosen.
    for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[static_cast<std::size_t>(i)]);
    const EVP_MD* next = sum % 3 == 0 ? EVP_sha256() : sum % 3 == 1 ? EVP_sha384() : EVP_sha512();
    k = Digest(next, e);
    ++round;
    // The bound rises with each round while the byte stays at most 255, so the loop ends by round
    // 287 at the latest.
    if (round >= 64 && static_cast<unsigned char>(e.back()) <= round - 32) break;
  }
  // SHA-384 and SHA-512 leave 48 or 64 bytes, but the hash is always 32.
  return k.substr(0, 32);
}

Revision6Keys ComputeKeys(std::string_view user_password, std::string_view owner_password,
                          std::int32_t permission_value, const RandomBytes& random) {
  Revision6Keys keys;
  keys.file_key = random(32);
  const std::string zero_iv(16, '\0');

  const std::string user_validation_salt = random(8), user_key_salt = random(8);
  // 32 bytes of hash and two 8-byte salts give the 48-byte /U.
  keys.user_entry = PasswordHash(user_password, user_validation_salt, "") + user_validation_salt + user_key_salt;
  // The 32-byte file key is two whole blocks, so it is sealed without padding into 32 bytes.
  keys.user_key_entry =
      Cipher(EVP_aes_256_cbc(), PasswordHash(user_password, user_key_salt, ""), zero_iv, keys.file_key, false);

  const std::string owner_validation_salt = random(8), owner_key_salt = random(8);
  // The owner hash takes the finished /U, so the user entries must be built first.
  keys.owner_entry =
      PasswordHash(owner_password, owner_validation_salt, keys.user_entry) + owner_validation_salt + owner_key_salt;
  keys.owner_key_entry = Cipher(EVP_aes_256_cbc(), PasswordHash(owner_password, owner_key_salt, keys.user_entry),
                                zero_iv, keys.file_key, false);

  // The permissions, little-endian and widened with ones, "T" (metadata is encrypted),
  // "adb" and four random bytes, sealed with the file key.
  std::string perms(16, '\0');
  const auto p = static_cast<std::uint32_t>(permission_value);
  // For example, -4 is 0xFFFFFFFC and is written as FC FF FF FF.
  for (int i = 0; i < 4; ++i) perms[static_cast<std::size_t>(i)] = static_cast<char>((p >> (8 * i)) & 0xFF);
  for (int i = 4; i < 8; ++i) perms[static_cast<std::size_t>(i)] = '\xFF';
  perms[8] = 'T';
  perms[9] = 'a';
  perms[10] = 'd';
  perms[11] = 'b';
  perms.replace(12, 4, random(4));
  // A single 16-byte block under ECB, with no vector and no padding.
  keys.permissions_entry = Cipher(EVP_aes_256_ecb(), keys.file_key, "", perms, false);
  return keys;
}

std::string Encrypt(std::string_view file_key, std::string_view plain, const RandomBytes& random) {
  // The vector comes first, so 5 bytes of data become 16 + 16 = 32.
  const std::string iv = random(16);
  return iv + Cipher(EVP_aes_256_cbc(), file_key, iv, plain, true);
}

}  // namespace kx::pdf::aes256
