#include "pdf/pdf_strings.h"

#include <gtest/gtest.h>

namespace kx::pdf {
namespace {

TEST(PdfStringsTest, EscapeLiteralEscapesOnlyTheFiveSpecialBytes) {
  EXPECT_EQ(EscapeLiteral(std::string("a(b)c\\d\re\nf\x01\xFF", 14)), std::string("a\\(b\\)c\\\\d\\re\\nf\x01\xFF", 19));
}

TEST(PdfStringsTest, TextStringIsHexadecimalUtf16WithByteOrderMark) {
  EXPECT_EQ(HexTextString(u""), "<FEFF>");
  EXPECT_EQ(HexTextString(u"AB"), "<FEFF00410042>");
  EXPECT_EQ(HexTextString(u"é€"), "<FEFF00E920AC>");
}

// A /URI is ASCII: plain ASCII keeps its bytes; everything else is percent-encoded UTF-8,
// and parentheses that do not balance are escaped.
TEST(PdfStringsTest, LinkStringIsAnAsciiLiteral) {
  const struct {
    std::u16string url;
    std::string token;
  } cases[] = {
      {u"http://a.example/x(1)", "(http://a.example/x(1))"},
      {u"c:\\dir\\file", "(c:\\\\dir\\\\file)"},
      {u"a)b(", "(a\\)b\\()"},
      {u"(open", "(\\(open)"},
      {u"caf\u00E9", "(caf%C3%A9)"},
      {u"https://例え.jp/ä?q=(1", "(https://%E4%BE%8B%E3%81%88.jp/%C3%A4?q=\\(1)"},
      {u"http://x/\U0001F600", "(http://x/%F0%9F%98%80)"},
      {u"http://x/a b%20c", "(http://x/a b%20c)"},
      {u"http://x/\u0001\u007F", "(http://x/%01%7F)"},
      {std::u16string(u"http://x/") + char16_t(0xD800), "(http://x/%EF%BF%BD)"},  // a lone surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(LinkString(c.url), c.token) << c.token;
}

TEST(PdfStringsTest, NameTextEscapesEveryByteOutsideTheRegularSet) {
  struct Case {
    std::string bytes, name;
  };
  const Case cases[] = {
      {"Arial,Bold", "Arial,Bold"},
      {"MS Gothic", "MS#20Gothic"},
      {"a#b", "a#23b"},
      {"()<>[]{}/%", "#28#29#3C#3E#5B#5D#7B#7D#2F#25"},
      {std::string("\0\t\n\r\x7F", 5), "#00#09#0A#0D#7F"},
      {"!~", "!~"},
      {"\xE9\xFF", "#E9#FF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PdfNameText(c.bytes), c.name) << c.name;
}

TEST(PdfStringsTest, ObjectTokens) {
  EXPECT_EQ(ObjHeader(12), "12 0 obj");
  EXPECT_EQ(ObjRef(7), "7 0 R");
}

}  // namespace
}  // namespace kx::pdf
