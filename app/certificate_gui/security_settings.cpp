/*
 * Turns the signing and encryption keys of the settings file into the values the certificate
 * commands take. Both readers go through ReadSetting, and file names go through SettingFilePath.
 */
#include "app/certificate_gui/security_settings.h"

#include <string>

#include "app/launch/launch_token.h"

namespace kx::app {

std::optional<certificate::SigningSettings> ReadSigningSettings() {
  const auto identity = ReadSetting("signing_identity");
  // An identity key that is present but empty counts as absent, so there is no signing.
  if (!identity || identity->text.empty()) return std::nullopt;
  certificate::SigningSettings signing;
  signing.identity_file = SettingFilePath(*identity);
  if (const auto password = ReadSetting("signing_password_file")) signing.password_file = SettingFilePath(*password);
  // An empty reason is left unset rather than stored as empty text.
  if (const auto reason = ReadSetting("signing_reason"); reason && !reason->text.empty()) signing.reason = reason->text;
  return signing;
}

std::optional<pdf::PdfEncryption> ReadEncryptionSetting() {
  const auto setting = ReadSetting("encryption");
  if (!setting) return std::nullopt;
  // Matching is exact, so "AES-256" in other letter case is not known and yields nothing.
  if (setting->text == u"aes-256") return pdf::PdfEncryption::kAes256;
  if (setting->text == u"rc4-128") return pdf::PdfEncryption::kRc4_128;
  return std::nullopt;
}

}  // namespace kx::app
