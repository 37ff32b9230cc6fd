/*
 * Splits the one launch argument into token and recipient name, accepts the launch only when the
 * token part equals the expected token exactly, and cleans the name whether or not the launch is
 * accepted.
 */
#include "app/launch/launch_argument.h"

#include "platform/case_mapping.h"

namespace kx::app {

LaunchArgumentParts SplitLaunchArgument(std::u16string_view argument) {
  const auto space = argument.find(u' ');
  if (space == std::u16string_view::npos) return {u"", std::u16string(argument)};
  // The name keeps its leading space: "abc  Smith" gives token "abc" and name "  Smith", and
  // CleanRecipientName later trims that space away.
  return {std::u16string(argument.substr(0, space)), std::u16string(argument.substr(space))};
}

std::u16string TrimBlanks(std::u16string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && text[first] <= u' ') ++first;
  while (last > first && text[last - 1] <= u' ') --last;
  return std::u16string(text.substr(first, last - first));
}

std::u16string CleanRecipientName(std::u16string_view name) { return TrimBlanks(platform::ToUpperLocale(name)); }

LaunchCheck CheckLaunchArguments(const std::vector<std::u16string>& arguments, std::u16string_view launch_token) {
  // With no arguments the empty string is split, giving an empty token; the !arguments.empty()
  // test below refuses this case even when launch_token is empty.
  const std::u16string first = arguments.empty() ? std::u16string() : arguments.front();
  const auto parts = SplitLaunchArgument(first);
  LaunchCheck check;
  check.accepted = !arguments.empty() && parts.token == launch_token;
  check.recipient_name = CleanRecipientName(parts.name);
  return check;
}

}  // namespace kx::app
