#include "app/launch/launch_token.h"

#include <QSettings>
#include <QString>

#ifndef KX_DEFAULT_LAUNCH_TOKEN
#error "KX_DEFAULT_LAUNCH_TOKEN must be defined by the build"
#endif

namespace kx::app {

std::u16string BuiltInLaunchToken() {
  const std::string_view token = KX_DEFAULT_LAUNCH_TOKEN;
  return std::u16string(token.begin(), token.end());
}

bool IsWellFormedLaunchToken(std::u16string_view token) {
  if (token.size() != 16) return false;
  for (const char16_t c : token) {
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
  }
  return true;
}

std::u16string LaunchToken() {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrolux"),
                     QStringLiteral("certificate"));
  const QString configured = settings.value(QStringLiteral("launch_token")).toString();
  const std::u16string token = configured.toStdU16String();
  return IsWellFormedLaunchToken(token) ? token : BuiltInLaunchToken();
}

}  // namespace kx::app
