#pragma once
// Where the launch token shared with the parent application comes from.

#include <string>

namespace kx::app {

// The token built into the program (the build's KESTROLUX_LAUNCH_TOKEN).
std::u16string BuiltInLaunchToken();

// True for the form a token must have: 16 lower-case ASCII letters and digits.
bool IsWellFormedLaunchToken(std::u16string_view token);

// The token in force: key "launch_token" of the user's configuration file
// (organisation "Kestrolux", application "certificate", INI format) when it holds a
// well-formed token, else the built-in one. A malformed setting is ignored rather than
// trusted, since an empty token would let any argument through.
std::u16string LaunchToken();

}  // namespace kx::app
