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

TEST(PdfStringsTest, LinkStringChoosesLiteralOrHexadecimal) {
  EXPECT_EQ(LinkString(u"http://a.example/x(1)"), "(http://a.example/x(1))");
  EXPECT_EQ(LinkString(u"c:\\dir\\file"), "(c:\\\\dir\\\\file)");
  EXPECT_EQ(LinkString(u"a)b("), "<0061002900620028>");
  EXPECT_EQ(LinkString(u"(open"), "<0028006F00700065006E>");
  EXPECT_EQ(LinkString(u"caf\u00E9"), "<00630061006600E9>");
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
