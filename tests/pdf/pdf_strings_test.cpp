/*
 * Checks the PDF token forms for strings: literal strings with their escapes, hexadecimal UTF-16
 * text strings, ASCII link targets for /URI, name text with #xx escapes, and object headers and
 * references.
 */
#include "pdf/pdf_strings.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace kx::pdf {
namespace {

TEST(PdfStringsTest, EscapeLiteralEscapesOnlyTheFiveSpecialBytes) {
  // Only parentheses, backslash, CR and LF are escaped, with CR and LF written as \r and \n. Other
  // bytes such as 0x01 and 0xFF pass through raw. The explicit lengths, 14 in and 19 out, keep the
  // embedded bytes intact and count the five added backslashes.
  EXPECT_EQ(EscapeLiteral(std::string("a(b)c\\d\re\nf\x01\xFF", 14)), std::string("a\\(b\\)c\\\\d\\re\\nf\x01\xFF", 19));
}

TEST(PdfStringsTest, TextStringIsHexadecimalUtf16WithByteOrderMark) {
  EXPECT_EQ(HexTextString(u""), "<FEFF>");
  // Each UTF-16 code unit becomes four uppercase hex digits after the FEFF byte order mark, and
  // the mark is written even for empty text.
  EXPECT_EQ(HexTextString(u"AB"), "<FEFF00410042>");
  EXPECT_EQ(HexTextString(u"é€"), "<FEFF00E920AC>");
}

// A /URI is ASCII: plain ASCII keeps its bytes; everything else is percent-encoded UTF-8,
// and parentheses that do not balance are escaped.
struct LinkCase {
  const char* name;
  std::u16string url;
  std::string token;
};

class LinkStringTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkStringTest, IsAnAsciiLiteral) { EXPECT_EQ(LinkString(GetParam().url), GetParam().token); }

// A matched pair of parentheses stays as it is, but unbalanced ones are escaped in either
// direction. A lone surrogate becomes U+FFFD, encoded as EF BF BD. A space and an existing %20 are
// both kept, so a percent sign is not encoded a second time.
INSTANTIATE_TEST_SUITE_P(
    PdfStrings, LinkStringTest,
    ::testing::Values(LinkCase{"BalancedParentheses", u"http://a.example/x(1)", "(http://a.example/x(1))"},
                      LinkCase{"Backslashes", u"c:\\dir\\file", "(c:\\\\dir\\\\file)"},
                      LinkCase{"UnbalancedParentheses", u"a)b(", "(a\\)b\\()"},
                      LinkCase{"OpeningParenthesisOnly", u"(open", "(\\(open)"},
                      LinkCase{"Latin1", u"caf\u00E9", "(caf%C3%A9)"},
                      LinkCase{"InternationalHost", u"https://例え.jp/ä?q=(1",
                               "(https://%E4%BE%8B%E3%81%88.jp/%C3%A4?q=\\(1)"},
                      LinkCase{"SurrogatePair", u"http://x/\U0001F600", "(http://x/%F0%9F%98%80)"},
                      LinkCase{"SpaceAndEscapeKept", u"http://x/a b%20c", "(http://x/a b%20c)"},
                      LinkCase{"Controls", u"http://x/\u0001\u007F", "(http://x/%01%7F)"},
                      LinkCase{"LoneSurrogate", std::u16string(u"http://x/") + char16_t(0xD800),
                               "(http://x/%EF%BF%BD)"}),
    kx::test::CaseName());

struct NameCase {
  const char* name;
  std::string bytes, text;
};

class PdfNameTextTest : public ::testing::TestWithParam<NameCase> {};

// The regular set is printable ASCII from ! to ~, minus the PDF delimiters and #. Every other
// byte, including space, control and high bytes, becomes # plus two uppercase hex digits.
TEST_P(PdfNameTextTest, EscapesEveryByteOutsideTheRegularSet) {
  EXPECT_EQ(PdfNameText(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(PdfStrings, PdfNameTextTest,
                         ::testing::Values(NameCase{"Regular", "Arial,Bold", "Arial,Bold"},
                                           NameCase{"Space", "MS Gothic", "MS#20Gothic"},
                                           NameCase{"NumberSign", "a#b", "a#23b"},
                                           NameCase{"Delimiters", "()<>[]{}/%", "#28#29#3C#3E#5B#5D#7B#7D#2F#25"},
                                           NameCase{"Controls", std::string("\0\t\n\r\x7F", 5), "#00#09#0A#0D#7F"},
                                           NameCase{"PrintableEdges", "!~", "!~"},
                                           NameCase{"HighBytes", "\xE9\xFF", "#E9#FF"},
                                           NameCase{"Empty", "", ""}),
                         kx::test::CaseName());

TEST(PdfStringsTest, ObjectTokens) {
  // Both tokens carry generation number 0.
  EXPECT_EQ(ObjHeader(12), "12 0 obj");
  EXPECT_EQ(ObjRef(7), "7 0 R");
}

}  // namespace
}  // namespace kx::pdf
