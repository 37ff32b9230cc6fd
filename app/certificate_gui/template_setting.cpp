/*
 * Reads the template key from the settings and loads the report it names. Any template that uses
 * placeholders other than name and date is refused. Every failure leaves as std::runtime_error
 * whose message starts with one fixed sentence, ready for a message box.
 */
#include "app/certificate_gui/template_setting.h"

#include <stdexcept>

#include "app/launch/launch_token.h"
#include "certificate/template_fill.h"
#include "platform/message_text.h"

namespace kx::app {

std::optional<std::string> ReadTemplateSetting() {
  const auto setting = ReadSetting("template");
  // An empty value is treated like no key at all.
  if (!setting || setting->text.empty()) return std::nullopt;
  return SettingFilePath(*setting);
}

certificate::CertificateTemplate LoadTemplateSetting(const std::string& path) {
  const std::string intro = "The certificate template of the settings file cannot be used: ";
  certificate::CertificateTemplate loaded;
  try {
    loaded = certificate::LoadCertificateTemplateFile(path);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(intro + e.what());
  }
  const certificate::TemplateFiller filler(*loaded.report);
  // The first unknown placeholder stops the load. For example, {{grade}} in some part of the
  // report gives one message naming the file, {{grade}} and use.where.
  for (const certificate::PlaceholderUse& use : filler.uses()) {
    if (use.name == "name" || use.name == "date") continue;
    throw std::runtime_error(intro + platform::QuoteForMessage(path, "", "") + ": " +
                             platform::QuoteForMessage(use.name, "{{", "}}") + " in " + use.where +
                             " has no value here: the window fills only {{name}} and {{date}} (the command line "
                             "fills columns of a data file)");
  }
  return loaded;
}

}  // namespace kx::app
