#pragma once
// The check of the one argument the parent application passes when it starts the
// certificate tool: "<launch token> <recipient name>". Pure logic, no Qt.

#include <string>
#include <string_view>
#include <vector>

namespace kx::app {

// The main window's caption; it also names the single-instance marker.
inline constexpr char16_t kMainCaption[] = u"Kestrolux Certificate Printing Program";

inline constexpr char16_t kNotStartedByKestroluxText[] =
    u"You cannot run this program directly.\n\nPlease use 'Print Certificate' option from Kestrolux."
    u"\n\nExiting Program...";
inline constexpr char16_t kNotStartedByKestroluxCaption[] = u"Print Certificate";

struct LaunchArgumentParts {
  std::u16string token;  // the text before the first space; empty when there is no space
  std::u16string name;   // the first space and everything after it; the whole argument without a space
};

// Only U+0020 separates: a tab after the token belongs to the token.
LaunchArgumentParts SplitLaunchArgument(std::u16string_view argument);

// Removes every character of code 32 or less from both ends.
std::u16string TrimBlanks(std::u16string_view text);

// The name as the commands use it: upper-cased for the user's locale, then trimmed.
std::u16string CleanRecipientName(std::u16string_view name);

struct LaunchCheck {
  bool accepted = false;
  std::u16string recipient_name;  // cleaned, also when the check failed
};

// arguments: the command-line arguments after the program name. Only the first is read.
LaunchCheck CheckLaunchArguments(const std::vector<std::u16string>& arguments, std::u16string_view launch_token);

}  // namespace kx::app
