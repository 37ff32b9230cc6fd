/*
 * Checks how a report password becomes the bytes a PDF key is made from. For RC4, each character
 * must exist in Windows-1252 and becomes one byte. For AES-256, the text goes through SASLprep and
 * comes out as UTF-8. PasswordBytes throws PdfPasswordError where PasswordRefusal returns the
 * message, and that message is empty when the password can be used.
 */
#include "pdf/password_bytes.h"

#include <gtest/gtest.h>

namespace kx::pdf {
namespace {

TEST(PasswordBytesTest, ExactPasswordsGiveTheirCodePageBytes) {
  // In Windows-1252, é is the byte 0xE9 and the euro sign is 0x80, so each character survives as a
  // single byte.
  EXPECT_EQ(PasswordBytes(u"s\u00e9same\u20ac", "user"), "s\xE9same\x80");
  EXPECT_EQ(PasswordRefusal(u"s\u00e9same\u20ac", "user"), "");
  EXPECT_EQ(PasswordBytes(u"", "owner"), "");
}

TEST(PasswordBytesTest, RefusalNamesThePasswordAndTheCharacter) {
  // The refused character is named by its U+ number and quoted as its UTF-8 bytes; the first
  // character that fails, here the leading Cyrillic letter, is the one reported.
  EXPECT_EQ(PasswordRefusal(u"\u043f\u0430\u0440\u043e\u043b\u044c", "user"),
            "The user password cannot be used: its character U+043F \"\xD0\xBF\" is not in Windows-1252, and RC4 "
            "takes Windows-1252 passwords only.");
  // A character outside the BMP arrives as a surrogate pair but is named by its single code point,
  // not by its two halves.
  EXPECT_EQ(PasswordRefusal(u"ok\U0001F600", "owner"),
            "The owner password cannot be used: its character U+1F600 \"\xF0\x9F\x98\x80\" is not in Windows-1252, "
            "and RC4 takes Windows-1252 passwords only.");
  // A control character is named by its number only.
  EXPECT_EQ(PasswordRefusal(u"a\u0081", "user"),
            "The user password cannot be used: its character U+0081 is not in Windows-1252, and RC4 takes "
            "Windows-1252 passwords only.");
}

// There is no fallback such as writing '?' for an unmapped character: PasswordBytes throws, and
// the exception text carries the same U+ name as the refusal.
TEST(PasswordBytesTest, NeverWeakensToQuestionMarks) {
  try {
    PasswordBytes(u"\u043f\u0430\u0440", "user");
    FAIL() << "a Cyrillic password was taken";
  } catch (const PdfPasswordError& e) {
    EXPECT_NE(std::string(e.what()).find("U+043F"), std::string::npos) << e.what();
  }
}

// AES-256 takes any text SASLprep accepts, as UTF-8 after its mapping and NFKC.
TEST(PasswordBytesTest, Aes256PasswordsAreSaslPreparedUtf8) {
  constexpr auto kAes = PdfEncryption::kAes256;
  // The same Cyrillic text that the RC4 path refuses is accepted once kAes256 is chosen.
  EXPECT_EQ(PasswordRefusal(u"\u043f\u0430\u0440\u043e\u043b\u044c", "user", kAes), "");
  EXPECT_EQ(PasswordBytes(u"\u043f\u0430\u0440", "user", kAes), "\xD0\xBF\xD0\xB0\xD1\x80");
  EXPECT_EQ(PasswordBytes(u"ok\U0001F600", "user", kAes), "ok\xF0\x9F\x98\x80");
  EXPECT_EQ(PasswordBytes(u"se\u00ADcret", "user", kAes), "secret");  // soft hyphen: mapped to nothing
  EXPECT_EQ(PasswordBytes(u"\u2168", "user", kAes), "IX");             // NFKC
  EXPECT_EQ(PasswordBytes(u"a\u00A0b", "user", kAes), "a b");          // non-ASCII space: a space
  // PasswordText turns bytes back into text for the chosen scheme: UTF-8 for AES-256, and
  // Windows-1252 for RC4.
  EXPECT_EQ(PasswordText("\xD0\xBF\xD0\xB0", kAes), u"\u043f\u0430");
  EXPECT_EQ(PasswordText("\xE9", PdfEncryption::kRc4_128), u"\u00e9");
}

TEST(PasswordBytesTest, Aes256RefusesWhatSaslPrepProhibitsNamingIt) {
  constexpr auto kAes = PdfEncryption::kAes256;
  // The AES-256 refusal still names the character, but it cites SASLprep rather than the code
  // page.
  EXPECT_EQ(PasswordRefusal(u"bell\u0007", "user", kAes),
            "The user password cannot be used: its character U+0007 is one AES-256 passwords may not hold (SASLprep "
            "refuses control characters, unassigned characters and the like).");
  EXPECT_NE(PasswordRefusal(u"x\U000E0001", "owner", kAes).find("U+E0001"), std::string::npos);  // a tag character
  EXPECT_THROW(PasswordBytes(u"bell\u0007", "user", kAes), PdfPasswordError);
}

}  // namespace
}  // namespace kx::pdf
