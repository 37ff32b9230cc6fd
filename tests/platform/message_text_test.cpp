#include "platform/message_text.h"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

TEST(MessageTextTest, CutsLongTextOnAWholeCharacter) {
  EXPECT_EQ(CutForMessage("short"), "short");
  EXPECT_EQ(CutForMessage(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(CutForMessage(std::string(50000, 'a')), std::string(200, 'a') + "\xE2\x80\xA6");
  // "é" is two bytes: a cut inside it moves before it.
  EXPECT_EQ(CutForMessage("ab\xC3\xA9" "cd", 3), "ab\xE2\x80\xA6");
  EXPECT_EQ(CutForMessage("ab\xC3\xA9" "cd", 4), "ab\xC3\xA9\xE2\x80\xA6");
}

TEST(MessageTextTest, EscapesWhatATerminalWouldActOn) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"plain Caf\xC3\xA9 \xE2\x82\xAC", "plain Caf\xC3\xA9 \xE2\x82\xAC"},
      {"\x1B[2J", "\\e[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\t\n\r\x7F\x01", "\\t\\n\\r\\x7F\\x01"},
      {"back\\slash", "back\\\\slash"},
      {"\xC2\x9B" "31m", "\\u009B31m"},  // the one-byte control sequence introducer
      {"\xFF\xC3", "\\xFF\\xC3"},         // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace kx::platform
