#pragma once
// Whether the document being written is encrypted, its identifier and keys, and the
// encryption of its strings and streams.

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_export_settings.h"

namespace kx::pdf {

class DocumentProtection {
 public:
  // Decides protection from the passwords, makes the identifier from a fresh GUID
  // text and, when protected, computes the keys. Updates the settings as the
  // component does: an empty owner password takes the user password, and the
  // embedding setting takes EmbedFontsIfProtected.
  void Begin(PdfExportSettings& settings, const std::string& guid_text);

  bool enabled() const { return enabled_; }
  // AES-256 (revision 6): the document says so in its header and catalog.
  bool aes256() const { return enabled_ && encryption_ == PdfEncryption::kAes256; }
  const std::string& file_id() const { return file_id_; }

  // Encrypted and escaped bytes of a string held by the object (without parentheses).
  std::string EncryptString(std::string_view bytes, std::uint32_t object_number) const;
  // Encrypted bytes of a stream held by the object: as long as the bytes under RC4,
  // 17 to 32 bytes longer under AES-256 (a vector and padding).
  std::string EncryptStream(std::string_view bytes, std::uint32_t object_number) const;

  // The entries of the trailer's "/Encrypt" dictionary.
  Dictionary EncryptDictionary() const;

  std::int32_t permission_value() const { return permission_value_; }

 private:
  bool enabled_ = false;
  std::string file_id_;
  std::int32_t permission_value_ = 0;
  PdfEncryption encryption_ = PdfEncryption::kRc4_128;
  std::string owner_entry_, user_entry_, file_key_;
  std::string owner_key_entry_, user_key_entry_, permissions_entry_;  // revision 6 only
};

}  // namespace kx::pdf
