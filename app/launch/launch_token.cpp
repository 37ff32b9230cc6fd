/*
 * Finds the launch token. It builds the list of INI files that Qt's settings would search, reads
 * each file's bytes, asks the INI reader for the key in the general section, and lets the first
 * file that holds the key decide. Each file is classed as absent, read or unsure. An unsure file
 * ends the search instead of being passed over, so a later file never supplies a value that an
 * earlier file might have given. A missing, unreadable or malformed setting falls back to the
 * token built into the program.
 */
#include "app/launch/launch_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/launch/ini_settings_reader.h"
#include "platform/text_conversion.h"

#ifndef KX_DEFAULT_LAUNCH_TOKEN
#error "KX_DEFAULT_LAUNCH_TOKEN must be defined by the build"
#endif

namespace kx::app {

namespace {

constexpr std::string_view kTokenKey = "launch_token";

// A settings file of one key has no business being large; the organisation's file may
// hold more, but not this much.
constexpr std::size_t kMaxSettingsFileBytes = std::size_t(4) << 20;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Empty entries are kept: "a::b" gives "a", "", "b", and "a:" gives "a" and "". Folders made from
// empty entries become paths starting at the root.
std::vector<std::string> SplitPaths(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = list.find(':', start);
    parts.push_back(list.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

enum class FileState { kAbsent, kRead, kUnsure };

// The file's bytes. Absent stands for what Qt's settings pass over as not there: no
// such file, a folder, a file it may not read. Unsure for what it would read in a way
// we cannot follow: a file too large for us, a device, a FIFO (never waited on here).
FileState ReadSettingsFile(const std::string& path, std::string* bytes) {
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer. Such a file is then classed
  // as unsure by the mode check below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EISDIR ? FileState::kAbsent
                                                                                              : FileState::kUnsure;
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  FileState state = FileState::kUnsure;
  if (known && S_ISDIR(info.st_mode)) {
    state = FileState::kAbsent;
  } else if (known && S_ISREG(info.st_mode)) {
    state = FileState::kRead;
    char buffer[16384];
    while (true) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        state = errno == EISDIR ? FileState::kAbsent : FileState::kUnsure;
        break;
      }
      if (got == 0) break;
      bytes->append(buffer, static_cast<std::size_t>(got));
      // The size is checked after each append, so reading stops at most one buffer (16384 bytes)
      // past the limit.
      if (bytes->size() > kMaxSettingsFileBytes) {
        state = FileState::kUnsure;
        break;
      }
    }
  }
  ::close(fd);
  return state;
}

}  // namespace

std::u16string BuiltInLaunchToken() {
  // Each byte of the build's string widens to one UTF-16 unit, which keeps ASCII text unchanged.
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

std::vector<std::string> LaunchTokenFiles() {
  std::string user = Environment("XDG_CONFIG_HOME");
  // When HOME is unset, this gives "/.config", a folder directly under the root.
  if (user.empty()) user = Environment("HOME") + "/.config";
  std::string system = Environment("XDG_CONFIG_DIRS");
  if (system.empty()) system = "/etc/xdg";
  const std::vector<std::string> system_folders = SplitPaths(system);

  std::vector<std::string> files = {user + "/Kestrolux/certificate.ini", user + "/Kestrolux.ini"};
  for (const std::string& folder : system_folders) files.push_back(folder + "/Kestrolux/certificate.ini");
  for (const std::string& folder : system_folders) files.push_back(folder + "/Kestrolux.ini");
  return files;
}

std::optional<SettingText> ReadSetting(std::string_view key) {
  for (const std::string& path : LaunchTokenFiles()) {
    std::string bytes;
    const FileState state = ReadSettingsFile(path, &bytes);
    if (state == FileState::kAbsent) continue;
    // An unsure file ends the search, so a later file cannot supply a value in place of one that
    // this file might hold.
    if (state == FileState::kUnsure) break;
    const IniValue value = ReadIniGeneralValue(bytes, key);
    if (value.kind == IniValue::Kind::kAbsent) continue;
    // The first file that has the key decides.
    if (value.kind == IniValue::Kind::kString) return SettingText{value.text, path};
    // kOther also ends the search: the key is there, but not as a plain string, so no later file
    // is consulted.
    break;
  }
  return std::nullopt;
}

std::u16string LaunchToken() {
  const auto setting = ReadSetting(kTokenKey);
  if (setting && IsWellFormedLaunchToken(setting->text)) return setting->text;
  return BuiltInLaunchToken();
}

std::string SettingFilePath(const SettingText& setting) {
  const std::filesystem::path named(platform::Utf16ToUtf8(setting.text));
  // An empty name stays empty. For example, "logo.png" read from /etc/xdg/Kestrolux.ini gives
  // /etc/xdg/logo.png.
  if (named.empty() || named.is_absolute()) return named.string();
  return (std::filesystem::path(setting.file).parent_path() / named).string();
}

}  // namespace kx::app
