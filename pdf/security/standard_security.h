#pragma once
// The standard security handler, revision 3: 128-bit RC4 keys derived with MD5 from the
// passwords, the permission flags and the file identifier.

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::pdf::security {

// Bit numbers within PdfEncBits.
enum class PdfEncBit : unsigned { kPrint = 0, kModify = 1, kCopy = 2, kAnnot = 3 };

// The set of granted permissions.
class PdfEncBits {
 public:
  constexpr PdfEncBits() = default;

  static constexpr PdfEncBits All() { return PdfEncBits(0x0f); }
  static constexpr PdfEncBits None() { return PdfEncBits(0x00); }

  constexpr bool Has(PdfEncBit bit) const { return (bits_ & Mask(bit)) != 0; }
  constexpr void Set(PdfEncBit bit, bool on) {
    bits_ = static_cast<std::uint8_t>(on ? (bits_ | Mask(bit)) : (bits_ & ~Mask(bit)));
  }
  constexpr PdfEncBits With(PdfEncBit bit) const {
    PdfEncBits copy = *this;
    copy.Set(bit, true);
    return copy;
  }

  friend constexpr bool operator==(PdfEncBits, PdfEncBits) = default;

 private:
  constexpr explicit PdfEncBits(std::uint8_t bits) : bits_(bits) {}
  static constexpr unsigned Mask(PdfEncBit bit) { return 1u << static_cast<unsigned>(bit); }

  std::uint8_t bits_ = 0;
};

// The /P value: -64 + 4 print + 8 modify + 16 copy + 32 annotate.
std::int32_t PermissionValue(PdfEncBits flags);

// The password's first 32 bytes, completed with the standard padding string; always 32 bytes.
std::string PadPassword(std::string_view password);

struct StandardSecurityKeys {
  std::string owner_entry;  // /O, 32 bytes
  std::string user_entry;   // /U, 32 bytes: 16 significant bytes and 16 zero bytes
  std::string file_key;     // 16 bytes
};

// Revision 3, 128-bit key. The caller must already have replaced an empty owner password
// by the user password. file_id_hex is the file identifier as 32 hexadecimal digits;
// anything else throws std::invalid_argument.
StandardSecurityKeys ComputeKeys(std::string_view user_password, std::string_view owner_password,
                                 std::int32_t permission_value, std::string_view file_id_hex);

// The 16-byte RC4 key of the strings and streams of one object (generation 0).
std::string ObjectKey(std::string_view file_key, std::uint32_t object_number);

// RC4 of plain under the object's key; the result has the same length and is not escaped.
std::string EncryptForObject(std::string_view file_key, std::uint32_t object_number, std::string_view plain);

}  // namespace kx::pdf::security
