#pragma once
// The security keys of the tool's settings file: signing_identity (a PKCS#12 file),
// signing_password_file (a file whose first line opens it), signing_reason, and
// encryption (rc4-128 or aes-256, the cipher of a document given a password).

#include <optional>

#include "certificate/certificate_commands.h"
#include "pdf/pdf_export_settings.h"

namespace kx::app {

// Nothing when no settings file names an identity. A relative file name is taken from
// the folder of the settings file that holds it.
std::optional<certificate::SigningSettings> ReadSigningSettings();

// The cipher the settings file asks for; nothing when it names none, or one it does not know.
std::optional<pdf::PdfEncryption> ReadEncryptionSetting();

}  // namespace kx::app
