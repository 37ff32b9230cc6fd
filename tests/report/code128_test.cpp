// Code 128 symbols: the module patterns of the standard and the texts the symbol
// cannot hold.

#include "report/code128.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace kx::report {
namespace {

// Turns a string of digits into one width per character by subtracting '0', so "211214" gives {2,
// 1, 1, 2, 1, 4}; only single digits 0 to 9 are meant.
std::vector<int> Widths(const char* digits) {
  std::vector<int> w;
  for (const char* p = digits; *p; ++p) w.push_back(*p - '0');
  return w;
}

// Copies `count` elements starting at `from`; the caller keeps from + count within v.size(),
// because the iterators are not checked.
std::vector<int> Slice(const std::vector<int>& v, std::size_t from, std::size_t count) {
  return std::vector<int>(v.begin() + static_cast<std::ptrdiff_t>(from),
                          v.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST(Code128Test, ModulesOfAKnownText) {
  // "A0 ~": start B, A (33), 0 (16), space (0), ~ (94), check, stop.
  const std::vector<int> m = Code128BModules(u"A0 ~");
  // Six symbol characters (start, four of text, check) of six widths each, plus the stop's seven:
  // 36 + 7 = 43.
  ASSERT_EQ(m.size(), 6u * 6 + 7);
  EXPECT_EQ(Slice(m, 0, 6), Widths("211214"));    // start B
  EXPECT_EQ(Slice(m, 6, 6), Widths("111323"));    // A
  EXPECT_EQ(Slice(m, 12, 6), Widths("123122"));   // 0
  EXPECT_EQ(Slice(m, 18, 6), Widths("212222"));   // space
  EXPECT_EQ(Slice(m, 24, 6), Widths("131141"));   // ~
  // The check character's widths, at 30 to 35, are not compared here; CheckCharacter covers its
  // value.
  EXPECT_EQ(Slice(m, 36, 7), Widths("2331112"));  // stop
  // Every symbol character is 11 modules wide, the stop 13.
  int sum = 0;
  // The widths add up to the symbol's length in modules: 6 * 11 + 13 = 79.
  for (int w : m) sum += w;
  EXPECT_EQ(sum, 11 * 6 + 13);
}

TEST(Code128Test, CheckCharacter) {
  // 104 + 1*48 (P) + 2*42 (J) + 3*42 (J) + 4*17 (1) + 5*18 (2) + 6*19 (3) + 7*35 (C) = 879 = 8*103 + 55.
  const std::vector<int> v = Code128BValues(u"PJJ123C");
  // Seven text values, with the start value 104 in front and the check value at the end, make 9.
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v.front(), 104);
  EXPECT_EQ(v.back(), 55);
}

TEST(Code128Test, TextOutsideCodeSetBGivesNoSymbol) {
  EXPECT_TRUE(Code128BModules(u"caf\u00e9").empty());
  EXPECT_TRUE(Code128BModules(u"tab\there").empty());
  // An empty text is not refused: it still yields the start, check and stop characters.
  EXPECT_FALSE(Code128BModules(u"").empty());  // start, check and stop alone
}

// One refused case: its printed name, the text, and the exact message Code128BProblem must return
// for it.
struct RefusedText {
  const char* name;
  std::u16string text;
  std::string problem;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const RefusedText& c, std::ostream* os) { *os << c.name; }

class Code128RefusedTest : public ::testing::TestWithParam<RefusedText> {};

TEST_P(Code128RefusedTest, SaysWhyAndGivesNoSymbol) {
  const RefusedText& c = GetParam();
  EXPECT_EQ(Code128BProblem(c.text), c.problem);
  EXPECT_TRUE(Code128BValues(c.text).empty());
  EXPECT_TRUE(Code128BModules(c.text).empty());
}

// Positions count code points from 1: in "x\U0001F600" the surrogate pair is one character, at 2,
// and is reported as U+1F600. A lone surrogate is reported by its own value.
INSTANTIATE_TEST_SUITE_P(
    Code128, Code128RefusedTest,
    ::testing::Values(
        RefusedText{"Accented", u"caf\u00e9",
                    "its text has U+00E9 at character 4, which Code 128 code set B cannot encode (it takes U+0020 to "
                    "U+007F only)"},
        RefusedText{"Tab", u"tab\there",
                    "its text has U+0009 at character 4, which Code 128 code set B cannot encode (it takes U+0020 to "
                    "U+007F only)"},
        RefusedText{"Nul", std::u16string(1, u'\0'),
                    "its text has U+0000 at character 1, which Code 128 code set B cannot encode (it takes U+0020 to "
                    "U+007F only)"},
        RefusedText{"SurrogatePair", u"x\U0001F600",
                    "its text has U+1F600 at character 2, which Code 128 code set B cannot encode (it takes U+0020 "
                    "to U+007F only)"},
        RefusedText{"LoneSurrogate", u"ab\xD800",
                    "its text has U+D800 at character 3, which Code 128 code set B cannot encode (it takes U+0020 to "
                    "U+007F only)"},
        // The length that used to overflow the check sum.
        RefusedText{"LongerThanTheCap", std::u16string(11408, u'~'),
                    "its text has 11408 characters, more than the 1000 a bar code holds"},
        RefusedText{"OneOverTheCap", std::u16string(kMaxCode128Characters + 1, u'A'),
                    "its text has 1001 characters, more than the 1000 a bar code holds"}),
    kx::test::CaseName());

TEST(Code128Test, LongestTextHasTheWholeCheckSum) {
  // DEL, the highest value (95), everywhere: the sum reaches 95 * 1000 * 1001 / 2 + 104.
  const std::u16string text(kMaxCode128Characters, u'\x7F');
  EXPECT_EQ(Code128BProblem(text), "");
  const std::vector<int> v = Code128BValues(text);
  ASSERT_EQ(v.size(), kMaxCode128Characters + 2);
  // 104 + 95 * 500500 = 47547604, and 47547604 mod 103 = 23, so the check value is 23.
  const long long sum = 104 + 95LL * 1000 * 1001 / 2;
  EXPECT_EQ(v.back(), static_cast<int>(sum % 103));
  // 1002 characters of six widths each, plus the stop's seven: 6019 modules.
  EXPECT_EQ(Code128BModules(text).size(), 6 * (kMaxCode128Characters + 2) + 7);
}

}  // namespace
}  // namespace kx::report
