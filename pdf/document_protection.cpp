/*
 * Holds the encryption state of one export. Begin must run first: it clears all keys and derives
 * them again from the settings, through the AES-256 routines or the older standard-security
 * routines. EncryptString and EncryptStream then encrypt each object's bytes with the file key,
 * and EncryptDictionary writes the matching Encrypt entries.
 */
#include "pdf/document_protection.h"

#include "pdf/aes256/revision6.h"
#include "pdf/pdf_strings.h"
#include "pdf/security/md5.h"
#include "pdf/security/standard_security.h"

namespace kx::pdf {

void DocumentProtection::Begin(PdfExportSettings& settings, const std::string& guid_text) {
  // Encryption is on when either password is non-empty.
  enabled_ = !settings.owner_password.empty() || !settings.user_password.empty();
  // The file identifier is set even when encryption is off.
  file_id_ = security::Md5Hex(guid_text);
  permission_value_ = security::PermissionValue(settings.protection_flags);
  encryption_ = settings.encryption;
  // Clearing first means a run without passwords keeps no keys from an earlier run.
  owner_entry_.clear();
  user_entry_.clear();
  file_key_.clear();
  owner_key_entry_.clear();
  user_key_entry_.clear();
  permissions_entry_.clear();
  if (!enabled_) return;
  // An empty owner password takes the user password, and this also changes the caller's settings.
  if (settings.owner_password.empty()) settings.owner_password = settings.user_password;
  if (encryption_ == PdfEncryption::kAes256) {
    const auto keys =
        aes256::ComputeKeys(settings.user_password, settings.owner_password, permission_value_, aes256::SystemRandom());
    owner_entry_ = keys.owner_entry;
    user_entry_ = keys.user_entry;
    file_key_ = keys.file_key;
    owner_key_entry_ = keys.owner_key_entry;
    user_key_entry_ = keys.user_key_entry;
    permissions_entry_ = keys.permissions_entry;
  } else {
    const auto keys =
        security::ComputeKeys(settings.user_password, settings.owner_password, permission_value_, file_id_);
    owner_entry_ = keys.owner_entry;
    user_entry_ = keys.user_entry;
    file_key_ = keys.file_key;
  }
  // Runs only when protection is on, and it overwrites the font choice made in the form.
  settings.embedded_fonts = settings.embed_fonts_if_protected;
}

std::string DocumentProtection::EncryptString(std::string_view bytes, std::uint32_t object_number) const {
  // The encrypted bytes are escaped so that they can be written as a PDF literal string.
  return EscapeLiteral(EncryptStream(bytes, object_number));
}

std::string DocumentProtection::EncryptStream(std::string_view bytes, std::uint32_t object_number) const {
  // AESV3 uses the file key itself for every object.
  if (encryption_ == PdfEncryption::kAes256) return aes256::Encrypt(file_key_, bytes, aes256::SystemRandom());
  // Outside AES-256, each object number gives its own key, derived from the file key.
  return security::EncryptForObject(file_key_, object_number, bytes);
}

Dictionary DocumentProtection::EncryptDictionary() const {
  Dictionary entries;
  if (encryption_ == PdfEncryption::kAes256) {
    entries.Name("Filter", "Standard")
        .Integer("V", 5)
        .Integer("R", 6)
        .Integer("Length", 256)
        .Token("CF", "<< /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >>")
        .Name("StmF", "StdCF")
        .Name("StrF", "StdCF")
        .Integer("P", permission_value_)
        .Token("O", HexString(owner_entry_))
        .Token("U", HexString(user_entry_))
        .Token("OE", HexString(owner_key_entry_))
        .Token("UE", HexString(user_key_entry_))
        .Token("Perms", HexString(permissions_entry_));
    return entries;
  }
  // The older handler: version 2, revision 3, a 128-bit key, with O and U written as literal
  // strings.
  entries.Name("Filter", "Standard")
      .Integer("V", 2)
      .Integer("R", 3)
      .Integer("Length", 128)
      .Integer("P", permission_value_)
      .Token("O", LiteralString(owner_entry_))
      .Token("U", LiteralString(user_entry_));
  return entries;
}

}  // namespace kx::pdf
