#pragma once
// Where the launch token shared with the parent application comes from.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::app {

// The token built into the program (the build's KESTROLUX_LAUNCH_TOKEN).
std::u16string BuiltInLaunchToken();

// True for the form a token must have: 16 lower-case ASCII letters and digits.
bool IsWellFormedLaunchToken(std::u16string_view token);

// The settings files that may hold the token, in the order Qt's INI settings of
// organisation "Kestrolux", application "certificate" search them: the user's
// ($XDG_CONFIG_HOME, else ~/.config) for the application, then for the organisation,
// then the same in each folder of $XDG_CONFIG_DIRS (else /etc/xdg).
std::vector<std::string> LaunchTokenFiles();

// A plain string setting and the file it was read from.
struct SettingText {
  std::u16string text;
  std::string file;
};

// Key `key` of the general section of the first of LaunchTokenFiles() that has it, when it
// is a plain string; nothing when no file has it, or the first that does holds another
// form, or a file cannot be read for sure as Qt reads it.
std::optional<SettingText> ReadSetting(std::string_view key);

// The file a setting names: a relative name is taken from the folder of the settings
// file that holds it.
std::string SettingFilePath(const SettingText& setting);

// The token in force: key "launch_token" of the general section of the first of those
// files that has the key, when it holds a well-formed token, else the built-in one. A
// malformed setting, or one not read for sure as Qt reads it, is ignored rather than
// trusted, since an empty token would let any argument through.
std::u16string LaunchToken();

}  // namespace kx::app
