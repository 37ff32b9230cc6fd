/*
 * Tests the code page 1252 conversions ToAnsi and FromAnsi, and the UTF-8/UTF-16 converters. Fixed
 * cases pin down how unmapped characters, lone surrogates and malformed UTF-8 are replaced. Two
 * tests run python3 as an independent decoder and compare a full byte table, or random byte
 * strings, line by line.
 */
#include "platform/text_conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::platform {
namespace {

using test::Hex16;

struct ToAnsiCase {
  const char* name;
  std::u16string text;
  std::string ansi;
};

class ToAnsiTest : public ::testing::TestWithParam<ToAnsiCase> {};

TEST_P(ToAnsiTest, MapsToCodePage1252) {
  // Hex16 of the input is printed on failure, since raw UTF-16 doesn't print readably.
  EXPECT_EQ(ToAnsi(GetParam().text), GetParam().ansi) << Hex16(GetParam().text);
}

// Each unmapped code point becomes one '?', so a surrogate pair gives a single '?' and a lone
// surrogate gives one too. The five bytes cp1252 leaves undefined are reached from the C1 controls
// of equal value, matching FromAnsi's mapping in the next test.
INSTANTIATE_TEST_SUITE_P(
    CodePage, ToAnsiTest,
    ::testing::Values(ToAnsiCase{"Empty", u"", ""}, ToAnsiCase{"Ascii", u"Plain ASCII ~\x7F", "Plain ASCII ~\x7F"},
                      ToAnsiCase{"Latin1", u"caf\u00E9 \u00A0\u00FF", "caf\xE9 \xA0\xFF"},
                      ToAnsiCase{"WindowsPunctuation", u"\u20AC \u201Cq\u201D \u2014 \u0160\u0178",
                                 "\x80 \x93q\x94 \x97 \x8A\x9F"},
                      ToAnsiCase{"UndefinedBytes", u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
                      ToAnsiCase{"Unmapped", u"\u03A9 \u4E2D \u0100", "? ? ?"},
                      ToAnsiCase{"OneQuestionMarkPerCodePoint", u"\U0001F600!", "?!"},
                      ToAnsiCase{"LoneSurrogate", std::u16string(u"a\xD800" u"b"), "a?b"},
                      // C1 controls that the code page maps elsewhere
                      ToAnsiCase{"C1Controls", u"\u0080\u009F", "??"}),
    kx::test::CaseName());

// Every byte maps as Python's cp1252 codec maps it; the five undefined bytes become the C1
// control characters of the same value, and every byte comes back unchanged.
TEST(CodePageTest, FromAnsiAgreesWithPythonAndRoundTrips) {
  KX_REQUIRE_PROGRAM("python3");
  // Python prints one line per byte: the decoded code point as four hex digits, or "-" where
  // cp1252 has no mapping.
  const auto python = kx::test::RunCommand(
      {"python3", "-c",
       "for b in range(256):\n"
       "  try: print('%04X' % ord(bytes([b]).decode('cp1252')))\n"
       "  except UnicodeDecodeError: print('-')\n"});
  ASSERT_EQ(python.exit_code, 0) << python.out;
  std::istringstream lines(python.out);
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  const std::u16string unicode = FromAnsi(all_bytes);
  ASSERT_EQ(unicode.size(), 256u);
  int undefined = 0;
  for (int b = 0; b < 256; ++b) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    // For an undefined byte the expected character is the one with the byte's own value.
    const unsigned expected =
        line == "-" ? static_cast<unsigned>(b) : static_cast<unsigned>(std::stoul(line, nullptr, 16));
    if (line == "-") ++undefined;
    EXPECT_EQ(static_cast<unsigned>(unicode[b]), expected) << "byte " << b;
  }
  EXPECT_EQ(undefined, 5);
  // Converting all 256 characters back must give every byte, including the five undefined ones, so
  // the two conversions are inverse over all bytes.
  EXPECT_EQ(ToAnsi(unicode), all_bytes);
}

struct Utf16ToUtf8Case {
  const char* name;
  std::u16string text;
  std::string utf8;
};

class Utf16ToUtf8Test : public ::testing::TestWithParam<Utf16ToUtf8Case> {};

TEST_P(Utf16ToUtf8Test, Converts) {
  EXPECT_EQ(Utf16ToUtf8(GetParam().text), GetParam().utf8) << Hex16(GetParam().text);
}

// Each unpaired surrogate becomes the three-byte replacement character. In HighThenAPair only the
// first high surrogate, which is followed by another high, is replaced, and the valid pair after
// it still encodes as four bytes.
INSTANTIATE_TEST_SUITE_P(
    CodePage, Utf16ToUtf8Test,
    ::testing::Values(Utf16ToUtf8Case{"Empty", u"", ""},
                      Utf16ToUtf8Case{"OneTwoAndThreeBytes", u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
                      Utf16ToUtf8Case{"SurrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                      Utf16ToUtf8Case{"RangeEdges", u"\uFFFF\u0800\u07FF", "\xEF\xBF\xBF\xE0\xA0\x80\xDF\xBF"},
                      Utf16ToUtf8Case{"HighSurrogateAtTheEnd", std::u16string(u"x\xD83D"), "x\xEF\xBF\xBD"},
                      Utf16ToUtf8Case{"LoneLowSurrogate", std::u16string(u"\xDE00y"), "\xEF\xBF\xBDy"},
                      Utf16ToUtf8Case{"HighThenAPair", std::u16string(u"\xD83D\xD83D\xDE00"),
                                      "\xEF\xBF\xBD\xF0\x9F\x98\x80"}),
    kx::test::CaseName());

struct Utf8ToUtf16Case {
  const char* name;
  std::string utf8;
  std::u16string text;
};

class Utf8ToUtf16Test : public ::testing::TestWithParam<Utf8ToUtf16Case> {};

TEST_P(Utf8ToUtf16Test, Converts) {
  EXPECT_EQ(Hex16(Utf8ToUtf16(GetParam().utf8)), Hex16(GetParam().text)) << GetParam().utf8;
}

// Overlong, encoded-surrogate and above-range sequences give one U+FFFD per byte, because their
// second byte is already out of range. A truncated sequence that is a valid prefix gives a single
// U+FFFD for the whole prefix.
INSTANTIATE_TEST_SUITE_P(
    CodePage, Utf8ToUtf16Test,
    ::testing::Values(Utf8ToUtf16Case{"Empty", "", u""},
                      Utf8ToUtf16Case{"OneToFourBytes", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                      u"A\u00E9\u20AC\U0001F600"},
                      Utf8ToUtf16Case{"Overlong", "\xC0\x80", u"\uFFFD\uFFFD"},
                      Utf8ToUtf16Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8ToUtf16Case{"AboveU10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      // truncated: one replacement
                      Utf8ToUtf16Case{"Truncated", "\xE2\x82", u"\uFFFD"},
                      Utf8ToUtf16Case{"TruncatedThenAscii", "\xE2\x82" "A", u"\uFFFDA"},
                      Utf8ToUtf16Case{"StrayBytes", "\x80\xBF\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8ToUtf16Case{"TruncatedFourBytes", "\xF0\x9F\x98", u"\uFFFD"}),
    kx::test::CaseName());

// Random byte strings decode exactly as Python's UTF-8 decoder with replacement does.
TEST(CodePageTest, Utf8ToUtf16AgreesWithPythonOnRandomBytes) {
  KX_REQUIRE_PROGRAM("python3");
  // A fixed seed gives the same 300 samples on every run.
  std::mt19937 random(12345);
  // Bias towards the bytes that start and continue sequences.
  const std::string alphabet = "a\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xED\xEF\xF0\xF1\xF4\xF5\xFF";
  std::vector<std::string> samples;
  std::string input;
  char hex[4];
  for (int n = 0; n < 300; ++n) {
    std::string sample;
    // Lengths run from 0 to 11 bytes. An empty sample gives an empty hex line, which Python
    // decodes to an empty line.
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) sample.push_back(alphabet[random() % alphabet.size()]);
    samples.push_back(sample);
    for (char c : sample) {
      // Samples go to Python as hex lines, so its text-mode stdin never has to decode the invalid
      // bytes.
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
      input += hex;
    }
    input += "\n";
  }
  const auto python = kx::test::RunCommand(
      {"python3", "-c",
       "import sys\n"
       "for line in sys.stdin.read().split('\\n')[:-1]:\n"
       "  t = bytes.fromhex(line).decode('utf-8', 'replace').encode('utf-16-be')\n"
       "  print(' '.join(t[i:i+2].hex().upper() for i in range(0, len(t), 2)))\n"},
      input);
  ASSERT_EQ(python.exit_code, 0) << python.out;
  std::istringstream lines(python.out);
  for (const std::string& sample : samples) {
    std::string expected;
    ASSERT_TRUE(std::getline(lines, expected));
    std::string actual = Hex16(Utf8ToUtf16(sample));
    // Drops the last character of Hex16's output to match Python's space-joined units, which end
    // without a separator.
    if (!actual.empty()) actual.pop_back();
    // FromAnsi maps each byte to one UTF-16 unit, so this only shows the raw sample bytes through
    // Hex16.
    EXPECT_EQ(actual, expected) << "input " << Hex16(FromAnsi(sample));
  }
}

TEST(CodePageTest, Utf8RoundTripOfWellFormedText) {
  const std::u16string text = u"Zertifikat f\u00FCr J\u00F6rg \u2013 \u65E5\u672C \U0001D11E";
  // The text includes two-, three- and four-byte UTF-8 sequences, and each must come back
  // unchanged.
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

}  // namespace
}  // namespace kx::platform
