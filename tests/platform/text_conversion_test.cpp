#include "platform/text_conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace kx::platform {
namespace {

std::string Hex16(std::u16string_view text) {
  std::string out;
  char unit[8];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

TEST(CodePageTest, ToAnsiTable) {
  struct Case {
    std::u16string text;
    std::string ansi;
  };
  const Case cases[] = {
      {u"", ""},
      {u"Plain ASCII ~\x7F", "Plain ASCII ~\x7F"},
      {u"caf\u00E9 \u00A0\u00FF", "caf\xE9 \xA0\xFF"},
      {u"\u20AC \u201Cq\u201D \u2014 \u0160\u0178", "\x80 \x93q\x94 \x97 \x8A\x9F"},
      {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
      {u"\u03A9 \u4E2D \u0100", "? ? ?"},
      {u"\U0001F600!", "?!"},               // one code point, one '?'
      {std::u16string(u"a\xD800" u"b"), "a?b"},  // lone surrogate
      {u"\u0080\u009F", "??"},             // C1 controls that the code page maps elsewhere
  };
  for (const Case& c : cases) EXPECT_EQ(ToAnsi(c.text), c.ansi) << Hex16(c.text);
}

// Every byte maps as Python's cp1252 codec maps it; the five undefined bytes become the C1
// control characters of the same value, and every byte comes back unchanged.
TEST(CodePageTest, FromAnsiAgreesWithPythonAndRoundTrips) {
  if (!kx::test::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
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
    const unsigned expected = line == "-" ? static_cast<unsigned>(b) : std::stoul(line, nullptr, 16);
    if (line == "-") ++undefined;
    EXPECT_EQ(static_cast<unsigned>(unicode[b]), expected) << "byte " << b;
  }
  EXPECT_EQ(undefined, 5);
  EXPECT_EQ(ToAnsi(unicode), all_bytes);
}

TEST(CodePageTest, Utf16ToUtf8Table) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\uFFFF\u0800\u07FF", "\xEF\xBF\xBF\xE0\xA0\x80\xDF\xBF"},
      {std::u16string(u"x\xD83D"), "x\xEF\xBF\xBD"},           // high surrogate at the end
      {std::u16string(u"\xDE00y"), "\xEF\xBF\xBDy"},           // lone low surrogate
      {std::u16string(u"\xD83D\xD83D\xDE00"), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, then a pair
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8) << Hex16(c.text);
}

TEST(CodePageTest, Utf8ToUtf16Table) {
  struct Case {
    std::string utf8;
    std::u16string text;
  };
  const Case cases[] = {
      {"", u""},
      {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"A\u00E9\u20AC\U0001F600"},
      {"\xC0\x80", u"\uFFFD\uFFFD"},                  // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},        // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82", u"\uFFFD"},                        // truncated: one replacement
      {"\xE2\x82" "A", u"\uFFFDA"},
      {"\x80\xBF\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x9F\x98", u"\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex16(Utf8ToUtf16(c.utf8)), Hex16(c.text)) << c.utf8;
}

// Random byte strings decode exactly as Python's UTF-8 decoder with replacement does.
TEST(CodePageTest, Utf8ToUtf16AgreesWithPythonOnRandomBytes) {
  if (!kx::test::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  std::mt19937 random(12345);
  // Bias towards the bytes that start and continue sequences.
  const std::string alphabet = "a\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xED\xEF\xF0\xF1\xF4\xF5\xFF";
  std::vector<std::string> samples;
  std::string input;
  char hex[4];
  for (int n = 0; n < 300; ++n) {
    std::string sample;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) sample.push_back(alphabet[random() % alphabet.size()]);
    samples.push_back(sample);
    for (char c : sample) {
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
    if (!actual.empty()) actual.pop_back();
    EXPECT_EQ(actual, expected) << "input " << Hex16(FromAnsi(sample));
  }
}

TEST(CodePageTest, Utf8RoundTripOfWellFormedText) {
  const std::u16string text = u"Zertifikat f\u00FCr J\u00F6rg \u2013 \u65E5\u672C \U0001D11E";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

TEST(CodePageTest, ToUpperLocaleTable) {
  struct Case {
    std::u16string text;
    std::u16string upper;
  };
  const Case cases[] = {
      {u"", u""},
      {u"john smith 42", u"JOHN SMITH 42"},
      {u"stra\u00DFe", u"STRA\u00DFE"},  // sharp s has no single upper-case letter
      {u"\u00E9l\u00E8ve \u00FF", u"\u00C9L\u00C8VE \u0178"},
      {u"i", u"I"},
      {u"\u0436\u0451\u043B\u0442\u044B\u0439", u"\u0416\u0401\u041B\u0422\u042B\u0419"},
      {u"\u03B1\u03B2\u03B3", u"\u0391\u0392\u0393"},
      {u"ALREADY UPPER", u"ALREADY UPPER"},
      {u"\U00010428", u"\U00010400"},  // outside the basic plane, per code point
      {std::u16string(u"a\xDC00" u"b"), std::u16string(u"A\xDC00" u"B")},  // lone surrogate kept
  };
  for (const Case& c : cases) EXPECT_EQ(Hex16(ToUpperLocale(c.text)), Hex16(c.upper)) << Hex16(c.text);
}

}  // namespace
}  // namespace kx::platform
