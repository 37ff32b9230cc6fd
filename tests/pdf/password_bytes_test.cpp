#include "pdf/password_bytes.h"

#include <gtest/gtest.h>

namespace kx::pdf {
namespace {

TEST(PasswordBytesTest, ExactPasswordsGiveTheirCodePageBytes) {
  EXPECT_EQ(PasswordBytes(u"s\u00e9same\u20ac", "user"), "s\xE9same\x80");
  EXPECT_EQ(PasswordRefusal(u"s\u00e9same\u20ac", "user"), "");
  EXPECT_EQ(PasswordBytes(u"", "owner"), "");
}

TEST(PasswordBytesTest, RefusalNamesThePasswordAndTheCharacter) {
  EXPECT_EQ(PasswordRefusal(u"\u043f\u0430\u0440\u043e\u043b\u044c", "user"),
            "The user password cannot be used: its character U+043F \"\xD0\xBF\" is not in Windows-1252, and RC4 "
            "takes Windows-1252 passwords only.");
  EXPECT_EQ(PasswordRefusal(u"ok\U0001F600", "owner"),
            "The owner password cannot be used: its character U+1F600 \"\xF0\x9F\x98\x80\" is not in Windows-1252, "
            "and RC4 takes Windows-1252 passwords only.");
  // A control character is named by its number only.
  EXPECT_EQ(PasswordRefusal(u"a\u0081", "user"),
            "The user password cannot be used: its character U+0081 is not in Windows-1252, and RC4 takes "
            "Windows-1252 passwords only.");
}

TEST(PasswordBytesTest, NeverWeakensToQuestionMarks) {
  try {
    PasswordBytes(u"\u043f\u0430\u0440", "user");
    FAIL() << "a Cyrillic password was taken";
  } catch (const PdfPasswordError& e) {
    EXPECT_NE(std::string(e.what()).find("U+043F"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kx::pdf
