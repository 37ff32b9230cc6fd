#include "pdf/document_protection.h"

#include "pdf/pdf_strings.h"
#include "pdf/security/md5.h"
#include "pdf/security/standard_security.h"

namespace kx::pdf {

void DocumentProtection::Begin(PdfExportSettings& settings, const std::string& guid_text) {
  enabled_ = !settings.owner_password.empty() || !settings.user_password.empty();
  file_id_ = security::Md5Hex(guid_text);
  permission_value_ = security::PermissionValue(settings.protection_flags);
  owner_entry_.clear();
  user_entry_.clear();
  file_key_.clear();
  if (!enabled_) return;
  if (settings.owner_password.empty()) settings.owner_password = settings.user_password;
  const auto keys =
      security::ComputeKeys(settings.user_password, settings.owner_password, permission_value_, file_id_);
  owner_entry_ = keys.owner_entry;
  user_entry_ = keys.user_entry;
  file_key_ = keys.file_key;
  settings.embedded_fonts = settings.embed_fonts_if_protected;
}

std::string DocumentProtection::EncryptString(std::string_view bytes, std::uint32_t object_number) const {
  return EscapeLiteral(security::EncryptForObject(file_key_, object_number, bytes));
}

std::string DocumentProtection::EncryptStream(std::string_view bytes, std::uint32_t object_number) const {
  return security::EncryptForObject(file_key_, object_number, bytes);
}

Dictionary DocumentProtection::EncryptDictionary() const {
  Dictionary entries;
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
