/*
 * Tests the standard security helpers: permission flags packed into /P, passwords padded to 32
 * bytes, and ComputeKeys' owner entry, user entry and file key built from passwords, permissions
 * and the hex file identifier. ObjectKey derives a per-object key from the file key and object
 * number, and EncryptForObject applies RC4 under it. The tests tie each result to direct md5 and
 * rc4 calls where they can.
 */
#include "pdf/security/standard_security.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pdf/security/md5.h"
#include "pdf/security/rc4.h"
#include "tests/support/case_name.h"

namespace kx::pdf::security {
namespace {

// 32 hex digits, the length ComputeKeys accepts.
constexpr std::string_view kFileId = "0123456789abcdef0f1e2d3c4b5a6978";

// The 32 padding bytes PadPassword appends to short passwords; the explicit length keeps the
// embedded zeros.
const std::string kPadding(
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
    32);

// One row of the table: the flags and the /P value they must give.
struct PermissionCase {
  const char* name;
  PdfEncBits flags;
  std::int32_t value;
};

class PermissionValueTest : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionValueTest, Table) { EXPECT_EQ(PermissionValue(GetParam().flags), GetParam().value); }

// None is −64, and modify alone adds 8 (−56); the other three flags together add 52, so All is −4
// and All without modify is −12.
INSTANTIATE_TEST_SUITE_P(
    Flags, PermissionValueTest,
    ::testing::Values(
        PermissionCase{"PrintCopyAnnotate",
                       PdfEncBits::None().With(PdfEncBit::kPrint).With(PdfEncBit::kCopy).With(PdfEncBit::kAnnot), -12},
        PermissionCase{"All", PdfEncBits::All(), -4}, PermissionCase{"None", PdfEncBits::None(), -64},
        PermissionCase{"ModifyOnly", PdfEncBits::None().With(PdfEncBit::kModify), -56}),
    kx::test::CaseName());

TEST(PdfEncBitsTest, SetClearAndCompare) {
  PdfEncBits bits = PdfEncBits::All();
  bits.Set(PdfEncBit::kModify, false);
  EXPECT_TRUE(bits.Has(PdfEncBit::kPrint));
  EXPECT_FALSE(bits.Has(PdfEncBit::kModify));
  EXPECT_TRUE(bits.Has(PdfEncBit::kCopy));
  EXPECT_TRUE(bits.Has(PdfEncBit::kAnnot));
  EXPECT_FALSE(bits == PdfEncBits::All());
  bits.Set(PdfEncBit::kModify, true);
  EXPECT_TRUE(bits == PdfEncBits::All());
  // A default-constructed set equals None.
  EXPECT_TRUE(PdfEncBits() == PdfEncBits::None());
}

TEST(PadPasswordTest, EmptyShortExactAndLong) {
  EXPECT_EQ(PadPassword(""), kPadding);
  // A 3-byte password takes the first 29 padding bytes to reach 32.
  EXPECT_EQ(PadPassword("abc"), "abc" + kPadding.substr(0, 29));
  const std::string exact(32, 'x');
  EXPECT_EQ(PadPassword(exact), exact);
  const std::string long_password = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Longer passwords are cut to 32 bytes and get no padding.
  EXPECT_EQ(PadPassword(long_password), long_password.substr(0, 32));
  // Bytes above 127 and zero bytes are taken as they are.
  EXPECT_EQ(PadPassword(std::string("\xE9\x00", 2)), std::string("\xE9\x00", 2) + kPadding.substr(0, 30));
}

TEST(ComputeKeysTest, SizesAndZeroTailOfUserEntry) {
  const StandardSecurityKeys keys = ComputeKeys("user", "owner", -12, kFileId);
  EXPECT_EQ(keys.owner_entry.size(), 32u);
  EXPECT_EQ(keys.user_entry.size(), 32u);
  EXPECT_EQ(keys.file_key.size(), 16u);
  // Only the first 16 bytes of the user entry vary; the rest are zero.
  EXPECT_EQ(keys.user_entry.substr(16), std::string(16, '\0'));
}

// Every input takes part in the keys; passwords count with their first 32 bytes only.
TEST(ComputeKeysTest, DependsOnEveryInput) {
  const StandardSecurityKeys base = ComputeKeys("user", "owner", -12, kFileId);
  const StandardSecurityKeys other_owner = ComputeKeys("user", "owner2", -12, kFileId);
  EXPECT_NE(other_owner.owner_entry, base.owner_entry);
  EXPECT_NE(other_owner.file_key, base.file_key);
  EXPECT_NE(ComputeKeys("user2", "owner", -12, kFileId).file_key, base.file_key);
  const StandardSecurityKeys other_p = ComputeKeys("user", "owner", -4, kFileId);
  // The owner entry depends only on the passwords, so changing /P leaves it equal while the file
  // key changes.
  EXPECT_EQ(other_p.owner_entry, base.owner_entry);
  EXPECT_NE(other_p.file_key, base.file_key);
  // An identifier that differs only in its last digit.
  EXPECT_NE(ComputeKeys("user", "owner", -12, "0123456789abcdef0f1e2d3c4b5a6979").file_key, base.file_key);

  const std::string long_a = std::string(32, 'L') + "tail-a";
  const std::string long_b = std::string(32, 'L') + "tail-b";
  // Both passwords share their first 32 bytes, so all three results match.
  const StandardSecurityKeys a = ComputeKeys(long_a, long_a, -4, kFileId);
  const StandardSecurityKeys b = ComputeKeys(long_b, long_b, -4, kFileId);
  EXPECT_EQ(a.owner_entry, b.owner_entry);
  EXPECT_EQ(a.user_entry, b.user_entry);
  EXPECT_EQ(a.file_key, b.file_key);
}

TEST(ComputeKeysTest, UpperCaseIdentifierDigitsReadAsTheSameBytes) {
  // Hex digits are read without regard to case when the identifier becomes bytes.
  EXPECT_EQ(ComputeKeys("u", "o", -4, "ABCDEF0123456789ABCDEF0123456789").file_key,
            ComputeKeys("u", "o", -4, "abcdef0123456789abcdef0123456789").file_key);
}

TEST(ComputeKeysTest, MalformedIdentifierThrows) {
  // Rejected identifiers: empty, 16 digits, a non-hex digit, and 33 digits.
  for (std::string_view id : {std::string_view(""), std::string_view("0123456789abcdef"),
                              std::string_view("0123456789abcdef0f1e2d3c4b5a697g"),
                              std::string_view("0123456789abcdef0f1e2d3c4b5a69780")}) {
    EXPECT_THROW(ComputeKeys("u", "o", -4, id), std::invalid_argument) << id;
  }
}

TEST(ObjectKeyTest, HashOfFileKeyObjectNumberAndGeneration) {
  const std::string file_key = ComputeKeys("u", "o", -4, kFileId).file_key;
  // Key, three low-order bytes of 0x00030201 low byte first, generation 0 as two bytes.
  const std::string material = file_key + std::string("\x01\x02\x03\x00\x00", 5);
  const Md5Digest digest = Md5Of(material);
  // The object key is the whole 16-byte digest of the material.
  EXPECT_EQ(ObjectKey(file_key, 0x030201), std::string(digest.begin(), digest.end()));
  // The fourth byte of the object number does not take part.
  EXPECT_EQ(ObjectKey(file_key, 0x7F030201), ObjectKey(file_key, 0x030201));
  // Neighbouring object numbers give different keys.
  EXPECT_NE(ObjectKey(file_key, 1), ObjectKey(file_key, 2));
}

TEST(EncryptForObjectTest, Rc4UnderTheObjectKeyKeepsTheLength) {
  const std::string file_key = ComputeKeys("u", "o", -4, kFileId).file_key;
  const std::string plain = "BT /F0 12 Tf (Hello) Tj ET\r\n";
  const std::string cipher = EncryptForObject(file_key, 7, plain);
  EXPECT_EQ(cipher.size(), plain.size());
  EXPECT_NE(cipher, plain);
  // Same result as RC4 over the plain text under ObjectKey for the same object.
  EXPECT_EQ(cipher, Rc4Crypt(ObjectKey(file_key, 7), plain));
  // RC4 is its own inverse, so encrypting the cipher again under the same object number restores
  // the plain text.
  EXPECT_EQ(EncryptForObject(file_key, 7, cipher), plain);
  // Empty input gives empty output.
  EXPECT_EQ(EncryptForObject(file_key, 7, ""), "");
}

}  // namespace
}  // namespace kx::pdf::security
