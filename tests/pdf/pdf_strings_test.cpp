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

TEST(PdfStringsTest, ObjectTokens) {
  EXPECT_EQ(ObjHeader(12), "12 0 obj");
  EXPECT_EQ(ObjRef(7), "7 0 R");
}

}  // namespace
}  // namespace kx::pdf
