/*
 * Derives the values of the revision-3 standard security handler: the owner and user password
 * entries and the 16-byte file key, each built from MD5 hashes of padded passwords, the permission
 * value and the file identifier, with RC4 passes under those hashes. ComputeKeys comes first,
 * because ObjectKey and EncryptForObject take the file key it returns. Each object's strings and
 * streams are then encrypted under a key hashed from that file key and the object number.
 */
#include "pdf/security/standard_security.h"

#include <algorithm>
#include <stdexcept>

#include "pdf/security/md5.h"
#include "pdf/security/rc4.h"

namespace kx::pdf::security {
namespace {

// The standard's 32-byte password padding string.
constexpr std::string_view kPadding(
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
    32);

std::string DigestBytes(const Md5Digest& digest) { return std::string(digest.begin(), digest.end()); }

// The revision-3 strengthening: the 16-byte hash is hashed again 50 times.
std::string Rehash50(std::string key) {
  // Each pass hashes the previous digest, so the result is a 16-byte MD5 digest whatever the input
  // length.
  for (int i = 0; i < 50; ++i) key = DigestBytes(Md5Of(key));
  return key;
}

// Encrypts data with key, then 19 more times with the key's bytes XORed with 1 to 19.
std::string Rc4Twenty(std::string_view key, std::string data) {
  // Round 0 uses the key as given. Rounds 1 to 19 rebuild every byte of round_key from the
  // original key, so the XORs never accumulate: key byte 0x41 becomes 0x42 in round 3.
  data = Rc4Crypt(key, data);
  std::string round_key(key);
  for (int i = 1; i <= 19; ++i) {
    for (std::size_t k = 0; k < key.size(); ++k) round_key[k] = static_cast<char>(key[k] ^ i);
    data = Rc4Crypt(round_key, data);
  }
  return data;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FileIdBytes(std::string_view file_id_hex) {
  // Two digits make one byte, high digit first, in either case: "0a" and "0A" both give 10. The
  // result is always 16 bytes.
  if (file_id_hex.size() != 32) throw std::invalid_argument("file identifier must be 32 hexadecimal digits");
  std::string bytes;
  for (std::size_t i = 0; i < 32; i += 2) {
    const int high = HexValue(file_id_hex[i]);
    const int low = HexValue(file_id_hex[i + 1]);
    if (high < 0 || low < 0) throw std::invalid_argument("file identifier must be 32 hexadecimal digits");
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace

std::int32_t PermissionValue(PdfEncBits flags) {
  // -64 has every bit from value 64 upward set and the six low bits clear. Print and copy together
  // give -64 + 4 + 16 = -44.
  std::int32_t value = -64;
  if (flags.Has(PdfEncBit::kPrint)) value += 4;
  if (flags.Has(PdfEncBit::kModify)) value += 8;
  if (flags.Has(PdfEncBit::kCopy)) value += 16;
  if (flags.Has(PdfEncBit::kAnnot)) value += 32;
  return value;
}

// Step a of Algorithm 2 of ISO 32000-1.
std::string PadPassword(std::string_view password) {
  // A 3-byte password keeps its 3 bytes and takes the first 29 padding bytes. A password of 32
  // bytes or more is cut to 32 and takes none.
  std::string padded(password.substr(0, 32));
  padded.append(kPadding.substr(0, 32 - padded.size()));
  return padded;
}

StandardSecurityKeys ComputeKeys(std::string_view user_password, std::string_view owner_password,
                                 std::int32_t permission_value, std::string_view file_id_hex) {
  const std::string file_id = FileIdBytes(file_id_hex);
  const std::string padded_user = PadPassword(user_password);
  StandardSecurityKeys keys;

  // Algorithm 3 of ISO 32000-1: the owner password entry.
  const std::string owner_key = Rehash50(DigestBytes(Md5Of(PadPassword(owner_password))));
  // /O is the padded user password encrypted under the owner key. The file key below hashes /O, so
  // /O must be computed first.
  keys.owner_entry = Rc4Twenty(owner_key, padded_user);

  // Algorithm 2 of ISO 32000-1: the file key.
  Md5 md5;
  md5.Update(padded_user);
  md5.Update(keys.owner_entry);
  // The permission value is hashed as four bytes, low byte first: -44 is 0xFFFFFFD4 and goes in as
  // D4 FF FF FF.
  const auto p = static_cast<std::uint32_t>(permission_value);
  const std::uint8_t p_bytes[4] = {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                                   static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24)};
  md5.Update(p_bytes, sizeof p_bytes);
  md5.Update(file_id);
  keys.file_key = Rehash50(DigestBytes(md5.Finalize()));

  // Algorithm 5 of ISO 32000-1: the user password entry, padded with 16 zero bytes.
  md5.Reset();
  md5.Update(kPadding);
  md5.Update(file_id);
  keys.user_entry = Rc4Twenty(keys.file_key, DigestBytes(md5.Finalize()));
  keys.user_entry.append(16, '\0');
  return keys;
}

// Algorithm 1 of ISO 32000-1: the key of one object, generation 0.
std::string ObjectKey(std::string_view file_key, std::uint32_t object_number) {
  Md5 md5;
  md5.Update(file_key);
  // Only the low three bytes of the object number are hashed, low byte first. Two zero bytes for
  // generation 0 follow them.
  const std::uint8_t suffix[5] = {static_cast<std::uint8_t>(object_number),
                                  static_cast<std::uint8_t>(object_number >> 8),
                                  static_cast<std::uint8_t>(object_number >> 16), 0, 0};
  md5.Update(suffix, sizeof suffix);
  const std::string digest = DigestBytes(md5.Finalize());
  // A 16-byte file key gives min(21, 16) = 16, so the whole digest becomes the object key.
  return digest.substr(0, std::min<std::size_t>(file_key.size() + 5, 16));
}

std::string EncryptForObject(std::string_view file_key, std::uint32_t object_number, std::string_view plain) {
  return Rc4Crypt(ObjectKey(file_key, object_number), plain);
}

}  // namespace kx::pdf::security
