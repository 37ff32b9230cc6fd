#pragma once
// The settings file's `template` key: a report file of the organisation's own that
// replaces the built-in certificate in the window program.

#include <optional>
#include <string>

#include "certificate/certificate_template.h"

namespace kx::app {

// The template file the settings name, a relative name taken from the folder of the
// settings file that holds it; nothing when no settings file names one.
std::optional<std::string> ReadTemplateSetting();

// Loads it. Raises std::runtime_error with the whole message when it cannot be read,
// shows the name nowhere, or holds a placeholder the window cannot fill (it knows the
// name and the date only).
certificate::CertificateTemplate LoadTemplateSetting(const std::string& path);

}  // namespace kx::app
