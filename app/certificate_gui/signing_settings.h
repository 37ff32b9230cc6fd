#pragma once
// The signing keys of the tool's settings file: signing_identity (a PKCS#12 file),
// signing_password_file (a file whose first line opens it) and signing_reason.

#include <optional>

#include "certificate/certificate_commands.h"

namespace kx::app {

// Nothing when no settings file names an identity. A relative file name is taken from
// the folder of the settings file that holds it.
std::optional<certificate::SigningSettings> ReadSigningSettings();

}  // namespace kx::app
