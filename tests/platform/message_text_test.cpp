/*
 * Checks that CutForMessage trims long text on a whole UTF-8 character and appends a marker. Also
 * checks that EscapeControls writes terminal-active bytes as backslash escapes and leaves
 * printable UTF-8 as it is.
 */
#include "platform/message_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace kx::platform {
namespace {

TEST(MessageTextTest, CutsLongTextOnAWholeCharacter) {
  EXPECT_EQ(CutForMessage("short"), "short");
  // Exactly 200 bytes pass unchanged, so the default limit is 200 bytes and only longer text gets
  // the marker.
  EXPECT_EQ(CutForMessage(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(CutForMessage(std::string(50000, 'a')), std::string(200, 'a') + "\xE2\x80\xA6");
  // "é" is two bytes: a cut inside it moves before it.
  EXPECT_EQ(CutForMessage("ab\xC3\xA9" "cd", 3), "ab\xE2\x80\xA6");
  // With a limit of 4 the two-byte character fits whole, so the cut lands after it.
  EXPECT_EQ(CutForMessage("ab\xC3\xA9" "cd", 4), "ab\xC3\xA9\xE2\x80\xA6");
}

struct EscapeCase {
  const char* name;
  std::string text, shown;
};

class EscapeControlsTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControlsTest, EscapesWhatATerminalWouldActOn) {
  // Each case's name becomes the instantiated test's suffix through CaseName.
  EXPECT_EQ(EscapeControls(GetParam().text), GetParam().shown);
}

// Backslash itself is doubled so escaped output stays unambiguous. NotUtf8 shows that bytes which
// form no valid UTF-8 are escaped one by one as \x rather than replaced.
INSTANTIATE_TEST_SUITE_P(
    MessageText, EscapeControlsTest,
    ::testing::Values(EscapeCase{"PrintableUtf8", "plain Caf\xC3\xA9 \xE2\x82\xAC", "plain Caf\xC3\xA9 \xE2\x82\xAC"},
                      EscapeCase{"Escape", "\x1B[2J", "\\e[2J"},
                      EscapeCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
                      EscapeCase{"AsciiControls", "\t\n\r\x7F\x01", "\\t\\n\\r\\x7F\\x01"},
                      EscapeCase{"Backslash", "back\\slash", "back\\\\slash"},
                      // the one-byte control sequence introducer
                      EscapeCase{"C1Introducer", "\xC2\x9B" "31m", "\\u009B31m"},
                      EscapeCase{"NotUtf8", "\xFF\xC3", "\\xFF\\xC3"}),
    kx::test::CaseName());

}  // namespace
}  // namespace kx::platform
