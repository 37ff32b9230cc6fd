// The launch-argument check on its own: how the one argument is split, checked and
// turned into the recipient's name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launch/launch_argument.h"
#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"

namespace {

using kx::app::CheckLaunchArguments;
using kx::platform::Utf8ToUtf16;

// The token every row is built around. Each check passes it as the expected token, so the rows
// differ only in how the argument around it is shaped.
constexpr char16_t kToken[] = u"k7q2m9x4w1r8t5z3";

// One row of the table holds the argument list as the program would receive it and whether the
// check accepts it. It also holds the recipient name the check must produce, which is compared on
// every row, refused rows included.
struct Case {
  const char* what;
  std::vector<std::u16string> arguments;
  bool accepted;
  std::u16string name;
};

// Puts the token in front of the rest as a single argument. T(u" Ada") is the token, a space and
// "Ada"; T(u"") is the token alone.
std::u16string T(std::u16string_view rest) { return std::u16string(kToken) + std::u16string(rest); }

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class LaunchArgumentTable : public ::testing::TestWithParam<Case> {};

// Both results are checked on every row: the accept flag and the cleaned name. A refused launch
// still yields a name, so a row that expects refusal also fixes which name comes back.
TEST_P(LaunchArgumentTable, AcceptsOrRefusesAndKeepsTheName) {
  const Case& c = GetParam();
  const auto check = CheckLaunchArguments(c.arguments, kToken);
  EXPECT_EQ(check.accepted, c.accepted) << c.what;
  EXPECT_EQ(kx::platform::Utf16ToUtf8(check.recipient_name), kx::platform::Utf16ToUtf8(c.name)) << c.what;
}

// Read together, the rows give the rules. Only the first argument is split, at its first space.
// The part before the space must equal the token exactly, case included. The part after it is
// trimmed and upper-cased with full case mapping. With no space, the token part is empty and the
// whole argument becomes the name. So the token alone is refused and comes back upper-cased as the
// name. Rows are named by index because their descriptions hold spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, LaunchArgumentTable,
    ::testing::Values(
        Case{"token, one space, John Smith", {T(u" John Smith")}, true, u"JOHN SMITH"},
        Case{"four leading and two trailing spaces", {T(u"    anna maria  ")}, true, u"ANNA MARIA"},
        Case{"token alone: no space, so the token part is empty", {T(u"")}, false, u"K7Q2M9X4W1R8T5Z3"},
        Case{"token and one space: accepted with an empty name", {T(u" ")}, true, u""},
        Case{"upper-case token", {u"K7Q2M9X4W1R8T5Z3 John"}, false, u"JOHN"},
        Case{"token and name as two arguments", {std::u16string(kToken), u"John"}, false, u"K7Q2M9X4W1R8T5Z3"},
        Case{"no argument", {}, false, u""},
        Case{"a tab after the token does not separate", {T(u"\tJohn")}, false, u"K7Q2M9X4W1R8T5Z3\tJOHN"},
        Case{"only the first argument counts", {T(u" Ada"), u"ignored"}, true, u"ADA"},
        Case{"a wrong token still yields the cleaned name", {u"wrongtoken000000 bob"}, false, u"BOB"},
        Case{"inner spaces and punctuation stay", {T(u" o'brien  [jr.]")}, true, u"O'BRIEN  [JR.]"},
        Case{"control characters at the ends go", {T(u" \x01zoe\x1f ")}, true, u"ZOE"},
        Case{"locale-aware upper-casing", {T(u" jürgen ñúñez")}, true, u"JÜRGEN ÑÚÑEZ"},
        // The same in every locale: no i in it.
        Case{"full case mapping: one letter becomes two", {T(u" straße \uFB02o ")}, true, u"STRASSE FLO"}),
    [](const ::testing::TestParamInfo<Case>& case_info) { return "Case" + std::to_string(case_info.index); });

// The space stays at the front of the name part (" def ghi"), and trimming is left to TrimBlanks.
// With no space, the token part is empty rather than the whole string.
TEST(LaunchArgument, SplitsAtTheFirstSpaceOnly) {
  const auto parts = kx::app::SplitLaunchArgument(u"abc def ghi");
  EXPECT_EQ(parts.token, u"abc");
  EXPECT_EQ(parts.name, u" def ghi");
  const auto none = kx::app::SplitLaunchArgument(u"abcdef");
  EXPECT_EQ(none.token, u"");
  EXPECT_EQ(none.name, u"abcdef");
}

// TrimBlanks drops from both ends every code unit at or below U+0020, which covers tabs, line ends
// and control characters. Units above that, such as DEL or the no-break space, stay even at the
// ends. An all-blank input becomes empty.
TEST(LaunchArgument, TrimsEveryCharacterUpToSpaceButNothingAbove) {
  EXPECT_EQ(kx::app::TrimBlanks(u"\t\r\n x y \x7f"), u"x y \x7f");  // DEL is above U+0020
  EXPECT_EQ(kx::app::TrimBlanks(u"\u00a0x\u00a0"), u"\u00a0x\u00a0");  // no-break space is not trimmed
  EXPECT_EQ(kx::app::TrimBlanks(u"   "), u"");
}

// The texts are compared character for character, blank lines included. The main window prints
// this same message, and its test matches it exactly.
TEST(LaunchArgument, MessageTextIsExact) {
  EXPECT_EQ(std::u16string(kx::app::kNotStartedByKestroluxText),
            u"You cannot run this program directly.\n\nPlease use 'Print Certificate' option from Kestrolux.\n\n"
            u"Exiting Program...");
  EXPECT_EQ(std::u16string(kx::app::kNotStartedByKestroluxCaption), u"Print Certificate");
  EXPECT_EQ(std::u16string(kx::app::kMainCaption), u"Kestrolux Certificate Printing Program");
}

// A token is refused if it is one unit shorter or one unit longer, upper-case, or holds a space.
// The built-in token must itself be well formed, since it is what the caller falls back to.
TEST(LaunchToken, OnlyWellFormedTokensAreTaken) {
  EXPECT_TRUE(kx::app::IsWellFormedLaunchToken(u"k7q2m9x4w1r8t5z3"));
  EXPECT_FALSE(kx::app::IsWellFormedLaunchToken(u""));
  EXPECT_FALSE(kx::app::IsWellFormedLaunchToken(u"K7Q2M9X4W1R8T5Z3"));
  EXPECT_FALSE(kx::app::IsWellFormedLaunchToken(u"k7q2m9x4w1r8t5z"));
  EXPECT_FALSE(kx::app::IsWellFormedLaunchToken(u"k7q2m9x4w1r8t5z3a"));
  EXPECT_FALSE(kx::app::IsWellFormedLaunchToken(u"k7q2m9x4 1r8t5z3"));
  EXPECT_TRUE(kx::app::IsWellFormedLaunchToken(kx::app::BuiltInLaunchToken()));
}

}  // namespace
