// AES-256 protection (the standard security handler's revision 6) through the real
// programs, opened by readers written by others: qpdf, poppler, MuPDF and pdf.js, each with the
// user and the owner password, and refused without one or with a wrong one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using kx::test::CommandResult;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

// Produces AES-256 and RC4 protected PDFs with the real programs and checks them with qpdf,
// pdftotext, mutool and a pdf.js script run by node. Protect is the only route to the certificate
// program: it writes each password into a file followed by a newline, adds an owner file only for
// a non-empty owner password, and appends the encryption options last. The parameterised test
// pairs each password as typed with the text readers must be given, so that SASLprep mapping can
// be observed. The fixed tests cover permissions, the RC4 default, a refused password and the
// report program.
const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

std::string CertificatePdf() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }
std::string ReportPdf() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }

class Aes256Test : public ::testing::Test {
 protected:
  // Each reader is required before any document is made, so a missing tool never shows up as a
  // failed decryption.
  void SetUp() override {
    KX_REQUIRE_PROGRAM("qpdf");
    KX_REQUIRE_PROGRAM("pdftotext");
    KX_REQUIRE_PROGRAM("mutool");
    KX_REQUIRE_PROGRAM("node");
    ASSERT_TRUE(fs::exists(CertificatePdf())) << "built with the tests";
  }
  // A certificate protected with these passwords (as typed into the password files).
  CommandResult Protect(const std::string& out, const std::string& user, const std::string& owner,
                        std::vector<std::string> extra = {"--encryption", "aes-256"}) {
    // The newline imitates a password file saved from an editor. Readers are later given the
    // password without it.
    WriteFile(dir_ / "user.txt", user + "\n");
    // Emptying LC_ALL lets LANG decide the message language that the refusal test matches on.
    std::vector<std::string> argv = {"env",          "LC_ALL=", "LANG=en_US.UTF-8", CertificatePdf(), kToken + " Ada Lovelace",
                                     "-o",           out,       "--user-password-file", (dir_ / "user.txt").string()};
    // With no owner file the program is not given an owner password. The case table reads an empty
    // owner as the user password.
    if (!owner.empty()) {
      WriteFile(dir_ / "owner.txt", owner + "\n");
      argv.insert(argv.end(), {"--owner-password-file", (dir_ / "owner.txt").string()});
    }
    // extra defaults to AES-256. Passing an empty list leaves encryption to the program's default,
    // which RC4StaysTheDefault relies on.
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunCommand(argv);
  }
  // Page 1's text as pdf.js reads it, or "ERROR <why>".
  static std::string PdfJs(const std::string& path, const std::string& password) {
    // Only the script's output is returned, and its ERROR line is what the wrong-password checks
    // match.
    return RunCommand({"node", kx::test::Fixture("readers/pdfjs_text.js").string(), path, password}).out;
  }
  static std::string Qpdf(const std::string& path, const std::string& password, const std::string& what) {
    // what is the qpdf operation, either --check or --show-encryption, and the password is passed
    // along with it.
    return RunCommand({"qpdf", what, "--password=" + password, path}).out;
  }
  TempDir dir_;
};

struct Passwords {
  const char* label;
  const char* user;   // as typed
  const char* owner;  // as typed; empty: the user password
  const char* user_opens_with;
  const char* owner_opens_with;
};

class Aes256PasswordsTest : public Aes256Test, public ::testing::WithParamInterface<Passwords> {};

TEST_P(Aes256PasswordsTest, EveryReaderOpensWithEitherPasswordAndNoneWithout) {
  const Passwords& p = GetParam();
  const std::string out = (dir_ / "aes.pdf").string();
  const auto r = Protect(out, p.user, p.owner);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string pdf = ReadFile(out);
  // rfind with position 0 is a prefix test, so the header must open the file.
  EXPECT_EQ(pdf.rfind("%PDF-1.7\r\n", 0), 0u);
  EXPECT_THAT(pdf, HasSubstr("/Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >>"));

  // Revision 6 with AESv3 for both streams and strings, opened by the user password, identifies
  // the standard handler's AES-256 mode.
  const std::string shown = Qpdf(out, p.user_opens_with, "--show-encryption");
  EXPECT_THAT(shown, HasSubstr("R = 6"));
  EXPECT_THAT(shown, HasSubstr("stream encryption method: AESv3"));
  EXPECT_THAT(shown, HasSubstr("string encryption method: AESv3"));
  EXPECT_THAT(shown, HasSubstr("Supplied password is user password"));
  EXPECT_THAT(Qpdf(out, p.owner_opens_with, "--show-encryption"), HasSubstr("Supplied password is owner password"));
  for (const char* password : {p.user_opens_with, p.owner_opens_with}) {
    EXPECT_THAT(Qpdf(out, password, "--check"), HasSubstr("No syntax or stream encoding errors")) << password;
    // poppler is told which of the two it is given.
    const char* option = password == p.user_opens_with ? "-upw" : "-opw";
    EXPECT_THAT(RunCommand({"pdftotext", option, password, out, "-"}).out, HasSubstr("ADA LOVELACE")) << password;
    const auto drawn = RunCommand({"mutool", "draw", "-p", password, "-r", "20", "-o", (dir_ / "page.png").string(), out});
    EXPECT_EQ(drawn.exit_code, 0) << drawn.out;
    // Besides the exit code, mutool's output must not complain about a string length, which would
    // point to a badly encrypted string.
    EXPECT_THAT(drawn.out, Not(HasSubstr("invalid string length")));
    EXPECT_THAT(PdfJs(out, password), HasSubstr("ADA LOVELACE")) << password;
  }
  // The empty password is tried too. If the user password were empty it would open the document,
  // so refusing it shows that a real one is set.
  for (const char* wrong : {"", "wrong password"}) {
    EXPECT_THAT(Qpdf(out, wrong, "--check"), HasSubstr("invalid password")) << "'" << wrong << "'";
    EXPECT_THAT(RunCommand({"pdftotext", "-upw", wrong, out, "-"}).out, HasSubstr("Incorrect password"));
    EXPECT_THAT(RunCommand({"pdftotext", "-opw", wrong, out, "-"}).out, HasSubstr("Incorrect password"));
    EXPECT_THAT(RunCommand({"mutool", "draw", "-p", wrong, "-o", (dir_ / "no.png").string(), out}).out,
                HasSubstr("cannot authenticate password"));
    EXPECT_THAT(PdfJs(out, wrong), HasSubstr("ERROR PasswordException"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, Aes256PasswordsTest,
    ::testing::Values(Passwords{"Ascii", "user pass", "owner pass", "user pass", "owner pass"},
                      // Characters RC4 cannot take at all.
                      Passwords{"Cyrillic", "пароль", "владелец", "пароль", "владелец"},
                      Passwords{"Emoji", "ключ🔑", "🔒owner", "ключ🔑", "🔒owner"},
                      // SASLprep: a soft hyphen is removed, NFKC makes the Roman numeral "IX".
                      Passwords{"SaslPrepMapped", "se\u00ADcret", "\u2168", "secret", "IX"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// With --permissions print, only printing is allowed, and qpdf reports modifying, extracting and
// annotating as not allowed.
TEST_F(Aes256Test, PermissionsAreAsSet) {
  const std::string out = (dir_ / "aes.pdf").string();
  ASSERT_EQ(Protect(out, "u", "o", {"--encryption", "aes-256", "--permissions", "print"}).exit_code, 0);
  const std::string shown = Qpdf(out, "u", "--show-encryption");
  EXPECT_THAT(shown, HasSubstr("print high resolution: allowed"));
  EXPECT_THAT(shown, HasSubstr("modify other: not allowed"));
  EXPECT_THAT(shown, HasSubstr("extract for any purpose: not allowed"));
  EXPECT_THAT(shown, HasSubstr("modify annotations: not allowed"));
}

// Without --encryption, revision 3 and a 1.5 header show that RC4 is still used.
TEST_F(Aes256Test, RC4StaysTheDefault) {
  const std::string out = (dir_ / "rc4.pdf").string();
  ASSERT_EQ(Protect(out, "u", "o", {}).exit_code, 0);
  const std::string shown = Qpdf(out, "u", "--show-encryption");
  EXPECT_THAT(shown, HasSubstr("R = 3"));
  EXPECT_THAT(shown, Not(HasSubstr("AESv3")));
  EXPECT_EQ(ReadFile(out).rfind("%PDF-1.5\r\n", 0), 0u);
}

// A password SASLprep refuses is a usage error naming the character; nothing is written.
TEST_F(Aes256Test, APasswordSaslPrepRefusesIsAUsageError) {
  const std::string out = (dir_ / "aes.pdf").string();
  // The owner is left empty, so the refusal can only come from the BEL in the user password.
  const auto r = Protect(out, "bell\x07", "");
  // Exit status 2 is the usage-error code, distinct from the 1 used for output failures in the
  // batch tests.
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr("The user password cannot be used: its character U+0007"));
  // The password is checked before the output file is opened, so no file is created.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(Aes256Test, ReportPdfProtectsWithAes256Too) {
  // The report program is given only a user password, with no owner file, in Cyrillic, which RC4
  // could not carry.
  WriteFile(dir_ / "user.txt", "пароль\n");
  const std::string out = (dir_ / "hello.pdf").string();
  const auto r = RunCommand({ReportPdf(), kx::test::Fixture("../../docs/examples/hello.json").string(), "-o", out,
                             "--encryption", "aes-256", "--user-password-file", (dir_ / "user.txt").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(Qpdf(out, "пароль", "--show-encryption"), HasSubstr("R = 6"));
  EXPECT_THAT(Qpdf(out, "пароль", "--check"), HasSubstr("No syntax or stream encoding errors"));
  EXPECT_THAT(RunCommand({"pdftotext", "-upw", "пароль", out, "-"}).out, HasSubstr("JANE DOE"));
}

}  // namespace
