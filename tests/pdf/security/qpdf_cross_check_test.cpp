// Encrypted files built with our keys must open in qpdf with either password.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/security/standard_security.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::pdf::security {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using kx::test::RunCommand;

// Passed to ComputeKeys and written as both halves of /ID; it must be 32 hex digits.
constexpr std::string_view kFileId = "5d41402abc4b2a76b9719d911017c592";
constexpr std::uint32_t kInfoObject = 258;  // above 255, so the object key's byte order counts
// The CR LF line ends are encrypted as they are, and the decrypted file is checked for this exact
// text.
const std::string kContent = "0 0 1 rg\r\n10 10 100 50 re\r\nf\r\n";
// The parentheses make the title need escaping, both in the encrypted literal and in qpdf's
// decrypted output.
const std::string kTitle = "Encrypted (test) title";

// Escapes the bytes that would end or corrupt a PDF literal string. RC4 output can hold any byte,
// and CR and LF are escaped so a reader's line-end handling cannot change them. Every other byte,
// zeros included, passes as it is.
std::string EscapeLiteral(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string Offset10(std::size_t offset) {
  char text[16];
  // Cross-reference entries need ten-digit offsets, e.g. 1234 becomes "0000001234".
  std::snprintf(text, sizeof text, "%010zu", offset);
  return text;
}

// A one-page document: 1 page tree, 2 content stream, 3 page, 4 catalog, 258 information.
std::string BuildEncryptedPdf(const StandardSecurityKeys& keys, std::int32_t permissions) {
  std::string pdf = "%PDF-1.5\r\n";
  std::vector<std::size_t> offsets;
  // Records each object's start offset in call order, so offsets[0..3] belong to objects 1 to 4
  // and offsets[4] to the information object.
  auto object = [&](std::uint32_t number, const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(number) + " 0 obj\r\n" + body + "endobj\r\n";
  };
  object(1, "<<\r\n/Type /Pages\r\n/Kids [3 0 R ]\r\n/Count 1\r\n>>\r\n");
  // The stream /Length is the plain length; RC4 keeps lengths, so it also fits the cipher bytes.
  object(2, "<< /Length " + std::to_string(kContent.size()) + " >>\r\nstream\r\n" +
                EncryptForObject(keys.file_key, 2, kContent) + "endstream\r\n");
  object(3,
         "<<\r\n/Type /Page\r\n/Parent 1 0 R\r\n/MediaBox [0 0 200.00 100.00 ]\r\n/Resources << >>\r\n"
         "/Contents 2 0 R\r\n>>\r\n");
  object(4, "<<\r\n/Type /Catalog\r\n/Pages 1 0 R\r\n>>\r\n");
  object(kInfoObject, "<<\r\n/Title (" + EscapeLiteral(EncryptForObject(keys.file_key, kInfoObject, kTitle)) +
                          ")\r\n>>\r\n");
  const std::size_t xref = pdf.size();
  // Two cross-reference subsections: objects 0 to 4, then the single entry for object 258.
  pdf += "xref\r\n0 5\r\n0000000000 65535 f\r\n";
  for (std::size_t i = 0; i < 4; ++i) pdf += Offset10(offsets[i]) + " 00000 n\r\n";
  pdf += std::to_string(kInfoObject) + " 1\r\n" + Offset10(offsets[4]) + " 00000 n\r\n";
  // /Size is one past the highest object number: 259.
  pdf += "trailer\r\n<<\r\n/Size " + std::to_string(kInfoObject + 1) + "\r\n/Root 4 0 R\r\n/Info " +
         std::to_string(kInfoObject) + " 0 R\r\n";
  pdf += "/ID [<" + std::string(kFileId) + "><" + std::string(kFileId) + ">]\r\n";
  // V 2 and R 3 with Length 128 describe RC4 with the 16-byte file key; /P must be the same value
  // the keys were computed with.
  pdf += "/Encrypt <<\r\n/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n/P " + std::to_string(permissions) +
         "\r\n/O (" + EscapeLiteral(keys.owner_entry) + ")\r\n/U (" + EscapeLiteral(keys.user_entry) + ")\r\n>>\r\n";
  pdf += ">>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF\r\n";
  return pdf;
}

// Lower-case hex of any bytes, compared with the encryption key qpdf displays.
std::string HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    text.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    text.push_back(kDigits[static_cast<unsigned char>(c) & 15]);
  }
  return text;
}

struct Scenario {
  const char* name;
  std::string user_password;
  std::string owner_password;  // already defaulted to the user password when it was empty
  PdfEncBits flags;
  // Substrings that qpdf's --show-encryption output must contain, each checked with a trailing
  // newline.
  std::vector<std::string> expected_permission_lines;
};

// Lets gtest print a scenario by its name instead of its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

std::vector<Scenario> Scenarios() {
  const PdfEncBits print_copy_annot =
      PdfEncBits::None().With(PdfEncBit::kPrint).With(PdfEncBit::kCopy).With(PdfEncBit::kAnnot);
  // Expected /P values follow the flags: −12 for print, copy and annotate, −4 for all, −64 for
  // none. The owner password holds characters that are special in PDF strings, and the last
  // scenario's user password has 32 used bytes and an ignored tail.
  return {
      {"both passwords, certificate flags", "user pw", "Owner (secret)\\", print_copy_annot,
       {"P = -12", "print high resolution: allowed", "modify other: not allowed", "extract for any purpose: allowed",
        "modify annotations: allowed"}},
      {"only a user password", "just-user", "just-user", PdfEncBits::All(),
       {"P = -4", "modify other: allowed", "extract for any purpose: allowed"}},
      {"only an owner password", "", "owner only", PdfEncBits::None(),
       {"P = -64", "print low resolution: not allowed", "modify other: not allowed",
        "extract for any purpose: not allowed", "modify annotations: not allowed"}},
      {"passwords longer than 32 bytes", std::string(32, 'u') + "-ignored", std::string(40, 'o'), PdfEncBits::All(),
       {"P = -4"}},
  };
}

class QpdfCrossCheckTest : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    KX_REQUIRE_PROGRAM("qpdf");
  }
};

TEST_P(QpdfCrossCheckTest, QpdfOpensWithBothPasswordsAndAgreesOnKeys) {
  const Scenario& s = GetParam();
  // Computed once and used both for the keys and for /P, since the file key depends on it.
  const std::int32_t permissions = PermissionValue(s.flags);
  const StandardSecurityKeys keys = ComputeKeys(s.user_password, s.owner_password, permissions, kFileId);
  kx::test::TempDir dir;
  const std::string file = (dir / "encrypted.pdf").string();
  kx::test::WriteFile(file, BuildEncryptedPdf(keys, permissions));

  // Each password must open the file; where the two are equal, the same checks run twice.
  for (const std::string& password : {s.user_password, s.owner_password}) {
    SCOPED_TRACE("password \"" + password + "\"");
    const auto check = RunCommand({"qpdf", "--check", "--password=" + password, file});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_THAT(check.out, HasSubstr("No syntax or stream encoding errors"));

    const auto shown =
        RunCommand({"qpdf", "--show-encryption", "--show-encryption-key", "--password=" + password, file});
    EXPECT_EQ(shown.exit_code, 0) << shown.out;
    // Every scenario's lines, plus the revision, the hex file key and the recovered user password.
    std::vector<std::string> lines = s.expected_permission_lines;
    lines.push_back("R = 3");
    lines.push_back("Encryption key = " + HexOf(keys.file_key));
    // With the owner password qpdf recovers the user password from /O.
    lines.push_back("User password = " + (password == s.owner_password ? s.user_password.substr(0, 32) : password));
    for (const std::string& line : lines) {
      EXPECT_THAT(shown.out, HasSubstr(line + "\n")) << "missing \"" << line << "\" in\n" << shown.out;
    }

    // --json-key=encrypt limits output to the encryption section; the entries are matched as qpdf
    // spells them, commas included.
    const auto json = RunCommand({"qpdf", "--json", "--json-key=encrypt", "--password=" + password, file});
    EXPECT_EQ(json.exit_code, 0) << json.out;
    // The owner password, also when it equals the user password, must report an owner match;
    // otherwise a user match is expected.
    for (const std::string& entry :
         {std::string("\"R\": 3,"), std::string("\"V\": 2,"), std::string("\"bits\": 128,"),
          std::string("\"method\": \"RC4\","), "\"P\": " + std::to_string(permissions) + ",",
          std::string(password == s.owner_password ? "\"ownerpasswordmatched\": true"
                                                   : "\"userpasswordmatched\": true")}) {
      EXPECT_THAT(json.out, HasSubstr(entry)) << "missing " << entry << " in\n" << json.out;
    }
  }

  // A wrong password is only rejected when a user password exists; with an empty one qpdf opens
  // the file without it.
  if (!s.user_password.empty()) {
    const auto wrong = RunCommand({"qpdf", "--check", "--password=not the password", file});
    EXPECT_NE(wrong.exit_code, 0);
    EXPECT_THAT(wrong.out, HasSubstr("invalid password"));
  } else {
    // No user password: readers open the file without asking.
    const auto open = RunCommand({"qpdf", "--check", file});
    EXPECT_EQ(open.exit_code, 0) << open.out;
  }

  const std::string plain_file = (dir / "plain.pdf").string();
  // The user password decrypts in every scenario, the empty one too; uncompressed streams and no
  // object streams leave the plain text searchable.
  const auto decrypted = RunCommand({"qpdf", "--decrypt", "--password=" + s.user_password, "--stream-data=uncompress",
                                     "--object-streams=disable", file, plain_file});
  EXPECT_EQ(decrypted.exit_code, 0) << decrypted.out;
  const std::string plain = kx::test::ReadFile(plain_file);
  EXPECT_THAT(plain, Not(HasSubstr("/Encrypt")));
  EXPECT_THAT(plain, HasSubstr("stream\n" + kContent));
  // qpdf writes the decrypted title with its parentheses escaped.
  EXPECT_THAT(plain, HasSubstr("/Title (Encrypted \\(test\\) title)"));
}

INSTANTIATE_TEST_SUITE_P(Passwords, QpdfCrossCheckTest, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& case_info) {
                           // Test names may hold only letters, digits and underscores, so "only a
                           // user password" becomes "only_a_user_password".
                           std::string name = case_info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace kx::pdf::security
