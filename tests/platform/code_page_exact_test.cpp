/*
 * Tests FirstCharacterNotInAnsi, which returns the first code point of a UTF-16 text that has no
 * byte in the ANSI code page, or nullopt. Where it returns nullopt, ToAnsi followed by FromAnsi
 * must give back the same text. A lone surrogate is reported as its own code unit, an emoji as the
 * whole supplementary code point.
 */
#include "platform/code_page_exact.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text_conversion.h"
#include "tests/support/case_name.h"

namespace kx::platform {
namespace {

struct ExactCase {
  const char* name;
  std::u16string text;
  std::optional<char32_t> first_bad;
};

class FirstCharacterNotInAnsiTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(FirstCharacterNotInAnsiTest, NamesTheFirstCharacterWithoutAByte) {
  const ExactCase& c = GetParam();
  EXPECT_EQ(FirstCharacterNotInAnsi(c.text), c.first_bad);
  // Where it finds none, the conversion really is exact.
  if (!c.first_bad) {
    // Checked only for texts that pass, since a character without a byte cannot come back.
    EXPECT_EQ(FromAnsi(ToAnsi(c.text)), c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CodePage, FirstCharacterNotInAnsiTest,
    ::testing::Values(ExactCase{"Empty", u"", std::nullopt}, ExactCase{"Ascii", u"sesame?", std::nullopt},
                      ExactCase{"LatinAndHighRow", u"s\u00e9same \u20ac\u2026\u0178\u00ff", std::nullopt},
                      ExactCase{"Cyrillic", u"\u043f\u0430\u0440\u043e\u043b\u044c", U'\u043f'},
                      ExactCase{"AfterGoodOnes", u"caf\u00e9\u0153\u0142", U'\u0142'},
                      ExactCase{"Emoji", u"key\U0001F511x", U'\U0001F511'},
                      ExactCase{"UndefinedByteControl", u"a\u0081b", char32_t{0x81}},
                      ExactCase{"OtherC1Control", u"\u0085", char32_t{0x85}},
                      ExactCase{"LoneHighSurrogate", std::u16string(u"a") + char16_t(0xD83D) + u"b", char32_t{0xD83D}},
                      ExactCase{"LoneLowSurrogate", std::u16string(1, char16_t(0xDC00)), char32_t{0xDC00}},
                      ExactCase{"ReplacementCharacter", u"\uFFFD", char32_t{0xFFFD}}),
    kx::test::CaseName());

// Every byte but the five undefined ones comes back exactly.
TEST(FirstCharacterNotInAnsiTest, EveryDefinedByteOfTheCodePageIsExact) {
  int undefined = 0;
  for (int byte = 0; byte < 256; ++byte) {
    // Byte 0 gives a one-unit string holding NUL, and it too must pass.
    const std::u16string one = FromAnsi(std::string(1, static_cast<char>(byte)));
    const auto bad = FirstCharacterNotInAnsi(one);
    // FromAnsi turns each of these five bytes into the code point of the same value, which has no
    // byte back.
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
      EXPECT_EQ(bad, std::optional<char32_t>(char32_t(byte))) << byte;
      ++undefined;
    } else {
      EXPECT_EQ(bad, std::nullopt) << "byte " << byte;
    }
  }
  // Confirms all five undefined bytes were met, not merely that none failed.
  EXPECT_EQ(undefined, 5);
}

}  // namespace
}  // namespace kx::platform
