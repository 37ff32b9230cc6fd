// Signed documents through the real programs, checked by readers written by others:
// poppler's pdfsig with the test authority trusted, MuPDF's mutool, and openssl cms over
// the signed byte ranges. A throwaway authority and identities are made with openssl in
// a temporary folder (tests/fixtures/security/make_identities.sh).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kx::test::CommandResult;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

// Both program paths are built from KX_BINARY_DIR, so the tests run the programs of the same build
// tree.
std::string CertificatePdf() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }
std::string ReportPdf() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }

// The signed bytes and the signature of a document, cut out as a verifier does.
struct SignedParts {
  std::string content;  // the two byte ranges, one after the other
  std::string cms;      // the DER signature, without the placeholder's zero padding
};

// Reads the three numbers of the first /ByteRange, where the first range starts at 0. a is its
// length, b is where the second range starts and c is its length. The hex value is taken to sit
// between pdf[a] ('<') and pdf[b-1] ('>'), and is read two digits at a time. For example, with
// a=100 and b=110 the pairs start at 101, 103, 105 and 107, which gives four bytes.
SignedParts CutSignature(const std::string& pdf) {
  std::smatch m;
  const std::regex range(R"(/ByteRange \[0 (\d+) +(\d+) +(\d+) *\])");
  EXPECT_TRUE(std::regex_search(pdf, m, range)) << "no /ByteRange";
  // With no match the failure is already recorded, and callers get empty parts.
  if (m.empty()) return {};
  const std::size_t a = std::stoul(m[1]), b = std::stoul(m[2]), c = std::stoul(m[3]);
  // The second range must reach the end of the file, so nothing can be appended unsigned after it.
  EXPECT_EQ(b + c, pdf.size()) << "the second range ends at the end of the file";
  SignedParts parts;
  parts.content = pdf.substr(0, a) + pdf.substr(b, c);
  std::string der;
  for (std::size_t i = a + 1; i + 1 < b - 1; i += 2) {
    der += static_cast<char>(std::stoi(pdf.substr(i, 2), nullptr, 16));
  }
  // SEQUENCE with a long-form length: the signature ends where its length says.
  std::size_t length = 0;
  // der[1] is the outer SEQUENCE's length byte; in long form its low seven bits count the length
  // bytes that follow. For example, 30 82 1A 2B gives count 2 and length 0x1A2B = 6699, so the
  // signature is 2+2+6699 bytes. at() throws if der is shorter than these bytes.
  const auto count = static_cast<std::size_t>(static_cast<unsigned char>(der.at(1)) & 0x7F);
  for (std::size_t i = 0; i < count; ++i) length = (length << 8) | static_cast<unsigned char>(der.at(2 + i));
  // Everything past the encoded length is the placeholder's padding and is dropped before openssl
  // reads it.
  parts.cms = der.substr(0, 2 + count + length);
  return parts;
}

// The identities folder is made once for the whole suite and shared through ids_. Each test gets
// its own dir_ for outputs, settings and scratch files.
class SigningTest : public ::testing::Test {
 protected:
  // The script writes the .p12 identities, password.txt, ca.pem and the nss database that Id()
  // names. If it fails, the output is shown.
  static void SetUpTestSuite() {
    ids_ = new TempDir();
    const auto made = RunCommand({"bash", kx::test::Fixture("security/make_identities.sh").string(), ids_->path()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
  }
  // Runs after the last test of the suite; ids_ is reset so the pointer is not left dangling.
  static void TearDownTestSuite() {
    delete ids_;
    ids_ = nullptr;
  }
  // Every test of this fixture reads its output with all three outside readers.
  void SetUp() override {
    KX_REQUIRE_PROGRAM("pdfsig");
    KX_REQUIRE_PROGRAM("mutool");
    KX_REQUIRE_PROGRAM("openssl");
    ASSERT_TRUE(fs::exists(CertificatePdf())) << "built with the tests";
  }

  // Joins a name to the suite's identities folder.
  static std::string Id(const std::string& name) { return (ids_->path() / name).string(); }
  // The four arguments that sign with <identity>.p12, opened with the shared password file.
  static std::vector<std::string> SignWith(const std::string& identity) {
    return {"--sign", Id(identity + ".p12"), "--sign-password-file", Id("password.txt")};
  }
  // The locale is pinned through LC_ALL and LANG. XDG_CONFIG_HOME points at the test's own folder,
  // so a settings file is looked for only there. The first positional argument is the built-in
  // token followed by the recipient's name. extra is appended after -o out.
  CommandResult Certificate(const std::string& out, const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {"env",
                                     "LC_ALL=",
                                     "LANG=en_US.UTF-8",
                                     "XDG_CONFIG_HOME=" + dir_.path().string(),
                                     CertificatePdf(),
                                     kToken + " Ada Lovelace",
                                     "-o",
                                     out};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunCommand(argv);
  }
  // pdfsig reads trust from the NSS database in SQL format that the script made. The password goes
  // to -opw only when one is given. Only the output is returned; callers judge it by its text, not
  // by the exit code.
  static std::string PdfSig(const std::string& path, const std::string& password = "") {
    std::vector<std::string> argv = {"pdfsig", "-nssdir", "sql:" + Id("nss")};
    if (!password.empty()) argv.insert(argv.end(), {"-opw", password});
    argv.push_back(path);
    return RunCommand(argv).out;
  }
  // openssl's verdict on the signature over the signed ranges, with the test authority.
  bool OpensslVerifies(const std::string& pdf) {
    // Both parts are written to fixed names in dir_, so each call overwrites the previous call's
    // files.
    const SignedParts parts = CutSignature(pdf);
    WriteFile(dir_ / "content.bin", parts.content);
    WriteFile(dir_ / "signature.der", parts.cms);
    // -binary keeps the content bytes unchanged, and -purpose any skips the key-purpose check. The
    // verdict is the exit status alone.
    return RunCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                       (dir_ / "signature.der").string(), "-content", (dir_ / "content.bin").string(), "-CAfile",
                       Id("ca.pem"), "-purpose", "any", "-out", "/dev/null"})
               .exit_code == 0;
  }

  // Created in SetUpTestSuite and deleted in TearDownTestSuite; null outside the suite.
  inline static TempDir* ids_ = nullptr;
  TempDir dir_;
};

// identity is the base name of the .p12 file under the identities folder. name is the common name
// pdfsig must report for it.
struct Signer {
  const char* identity;
  const char* name;
};

class SignedByEachKeyTest : public SigningTest, public ::testing::WithParamInterface<Signer> {};

// Each key type signs the same certificate, and three independent readers must all accept the
// result.
TEST_P(SignedByEachKeyTest, EveryReaderVerifiesItAndNamesTheSigner) {
  const std::string out = (dir_ / "signed.pdf").string();
  const auto r = Certificate(out, SignWith(GetParam().identity));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string pdf = ReadFile(out);

  const std::string pdfsig = PdfSig(out);
  EXPECT_THAT(pdfsig, HasSubstr("Signature Validation: Signature is Valid."));
  EXPECT_THAT(pdfsig, HasSubstr("Certificate Validation: Certificate is Trusted."));
  EXPECT_THAT(pdfsig, HasSubstr(std::string("Signer Certificate Common Name: ") + GetParam().name));
  EXPECT_THAT(pdfsig, HasSubstr("Signature Type: ETSI.CAdES.detached"));
  // The whole file is covered by the byte ranges, not just part of it.
  EXPECT_THAT(pdfsig, HasSubstr("Total document signed"));
  EXPECT_THAT(RunCommand({"mutool", "sign", "-v", out}).out, HasSubstr("The document is unchanged since signing."));
  EXPECT_TRUE(OpensslVerifies(pdf));

  // A certification signature in an invisible field of the first page.
  EXPECT_THAT(pdf, HasSubstr("/SigFlags 3"));
  // A DocMDP certification signature with permission level 2, matched as one literal run of PDF
  // syntax.
  EXPECT_THAT(pdf, HasSubstr("/TransformMethod /DocMDP /TransformParams << /Type /TransformParams /P 2 /V /1.2 >>"));
  // A zero-size rectangle gives the field no visible appearance on the page.
  EXPECT_THAT(pdf, HasSubstr("/Rect [0 0 0 0]"));
  // Only the start of the reason is matched: a UTF-16BE text string, marked by FEFF, written in
  // hex.
  EXPECT_THAT(pdf, HasSubstr("/Reason <FEFF00430065007200740069006600690063006100740065002000690073007300750065"));
  EXPECT_THAT(RunCommand({"qpdf", "--check", out}).out, HasSubstr("No syntax or stream encoding errors"));
  // The recipient's name, passed as "Ada Lovelace", appears upper-cased in the page text.
  EXPECT_THAT(RunCommand({"pdftotext", out, "-"}).out, HasSubstr("ADA LOVELACE"));

  // The signed attributes of a PAdES signature: no signing time, which lives in /M.
  WriteFile(dir_ / "signature.der", CutSignature(pdf).cms);
  // Prints the CMS structure so the signed attributes can be matched by name.
  const std::string printed =
      RunCommand({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", (dir_ / "signature.der").string()})
          .out;
  EXPECT_THAT(printed, HasSubstr("object: contentType"));
  EXPECT_THAT(printed, HasSubstr("object: messageDigest"));
  EXPECT_THAT(printed, HasSubstr("id-smime-aa-signingCertificateV2"));
  // Signing time is kept out of the signature and recorded in /M instead, as the comment above
  // says.
  EXPECT_THAT(printed, Not(HasSubstr("signingTime")));
  EXPECT_THAT(printed, HasSubstr("Kestrolux Test CA"));  // the chain travels with the signature
}

// Test names come from the identity (rsa, ec, p384). The ec signer's accented common name checks
// that non-ASCII names come through pdfsig.
INSTANTIATE_TEST_SUITE_P(Keys, SignedByEachKeyTest,
                         ::testing::Values(Signer{"rsa", "Jane Issuer"}, Signer{"ec", "Élodie Émetteur"},
                                           Signer{"p384", "P384 Issuer"}),
                         [](const auto& param_info) { return std::string(param_info.param.identity); });

// Flips one bit in each signed range, and both pdfsig and openssl must then reject the signature.
TEST_F(SigningTest, OneChangedByteInEitherRangeBreaksTheSignature) {
  const std::string out = (dir_ / "signed.pdf").string();
  ASSERT_EQ(Certificate(out, SignWith("rsa")).exit_code, 0);
  const std::string pdf = ReadFile(out);
  // The signature value follows "/Contents <". Half that offset is far before it, inside the first
  // range, and 40 bytes before the end is inside the second.
  const std::size_t contents = pdf.find("/Contents <");
  ASSERT_NE(contents, std::string::npos);
  // In the first range (the page's content stream) and in the second (the trailer's end).
  for (const std::size_t at : {contents / 2, pdf.size() - 40}) {
    std::string changed = pdf;
    // XOR with 0x01 always changes the byte, whatever its value.
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    const std::string path = (dir_ / "changed.pdf").string();
    WriteFile(path, changed);
    EXPECT_THAT(PdfSig(path), Not(HasSubstr("Signature is Valid"))) << "byte " << at;
    EXPECT_FALSE(OpensslVerifies(changed)) << "byte " << at;
  }
}

TEST_F(SigningTest, SignedAndProtectedVerifiesWithThePassword) {
  WriteFile(dir_ / "user.txt", "open sesame\n");
  // Signing is combined with each encryption method, and both readers are given the user password.
  for (const char* cipher : {"rc4-128", "aes-256"}) {
    SCOPED_TRACE(cipher);
    const std::string out = (dir_ / (std::string(cipher) + ".pdf")).string();
    // The ec identity signs, and the user password file and cipher are appended after the signing
    // arguments.
    auto extra = SignWith("ec");
    extra.insert(extra.end(), {"--user-password-file", (dir_ / "user.txt").string(), "--encryption", cipher});
    const auto r = Certificate(out, extra);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(PdfSig(out, "open sesame"), HasSubstr("Signature Validation: Signature is Valid."));
    EXPECT_THAT(RunCommand({"qpdf", "--check", "--password=open sesame", out}).out,
                HasSubstr("No syntax or stream encoding errors"));
    // The signature value is the one string left unencrypted; it still verifies over the ranges.
    EXPECT_TRUE(OpensslVerifies(ReadFile(out)));
  }
}

// report-pdf signs both when it writes a named file and when it writes to standard output.
TEST_F(SigningTest, ReportPdfSignsFilesAndStandardOutput) {
  const std::string example = kx::test::Fixture("../../docs/examples/hello.json").string();
  const std::string out = (dir_ / "hello.pdf").string();
  std::vector<std::string> argv = {ReportPdf(), example, "-o", out};
  for (const auto& a : SignWith("rsa")) argv.push_back(a);
  auto r = RunCommand(argv);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(PdfSig(out), HasSubstr("Signature is Valid."));

  // The paths go in as $0 to $4 rather than being pasted into the script, so spaces in them need
  // no quoting here. "-o -" sends the PDF to stdout, which the shell redirects into stdout.pdf.
  argv = {"sh",
          "-c",
          "\"$0\" \"$1\" -o - --sign \"$2\" --sign-password-file \"$3\" > \"$4\"",
          ReportPdf(),
          example,
          Id("rsa.p12"),
          Id("password.txt"),
          (dir_ / "stdout.pdf").string()};
  r = RunCommand(argv);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(PdfSig((dir_ / "stdout.pdf").string()), HasSubstr("Signature is Valid."));
}

// Three names and two jobs. Every file in the output folder must verify, and there must be exactly
// three.
TEST_F(SigningTest, EveryCertificateOfABatchIsSigned) {
  WriteFile(dir_ / "names.txt", "Ada Lovelace\nGrace Hopper\nKatherine Johnson\n");
  fs::create_directories(dir_ / "out");
  std::vector<std::string> argv = {"env",
                                   "LC_ALL=",
                                   "LANG=en_US.UTF-8",
                                   "XDG_CONFIG_HOME=" + dir_.path().string(),
                                   CertificatePdf(),
                                   kToken,
                                   "--names",
                                   (dir_ / "names.txt").string(),
                                   "--output-dir",
                                   (dir_ / "out").string(),
                                   "--jobs",
                                   "2"};
  for (const auto& a : SignWith("ec")) argv.push_back(a);
  const auto r = RunCommand(argv);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  int signed_files = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    EXPECT_THAT(PdfSig(entry.path().string()), HasSubstr("Signature is Valid.")) << entry.path();
    ++signed_files;
  }
  EXPECT_EQ(signed_files, 3);
}

// label names the test case. reason is the text the error message must contain.
struct BadIdentity {
  const char* label;
  const char* file;           // under the identities folder, or "jpeg" / "truncated" / "missing"
  const char* password_file;  // under the identities folder
  const char* reason;
};

class BadIdentityTest : public SigningTest, public ::testing::WithParamInterface<BadIdentity> {};

// The export fails before anything is written: exit 1, the file and the reason named,
// the user's existing document byte-identical, nothing left beside it.
TEST_P(BadIdentityTest, FailsNamingTheFileAndKeepsTheTarget) {
  const BadIdentity& bad = GetParam();
  // Any file value other than the three special words is looked up in the identities folder.
  std::string identity = Id(bad.file);
  if (std::string(bad.file) == "jpeg") {
    identity = kx::test::Fixture("../../docs/examples/background.jpg").string();
  } else if (std::string(bad.file) == "truncated") {
    identity = (dir_ / "truncated.p12").string();
    // The first 300 bytes of a good identity, so the file begins like a real one but ends early.
    WriteFile(identity, ReadFile(Id("rsa.p12")).substr(0, 300));
  } else if (std::string(bad.file) == "missing") {
    // The space in the name tests that the missing path is reported as it was given.
    identity = (dir_ / "no such.p12").string();
  }
  WriteFile(dir_ / "wrong.txt", "not the password\n");
  // "wrong" selects a file holding a different password; every other value is a file in the
  // identities folder.
  const std::string password =
      std::string(bad.password_file) == "wrong" ? (dir_ / "wrong.txt").string() : Id(bad.password_file);
  fs::create_directories(dir_ / "out");
  const std::string out = (dir_ / "out" / "existing.pdf").string();
  // The target already exists with known contents, so any write to it would show.
  WriteFile(out, "the user's own document");

  const auto r = Certificate(out, {"--sign", identity, "--sign-password-file", password});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  // Only the base name is required, so the message may give the path in any form.
  EXPECT_THAT(r.out, HasSubstr(fs::path(identity).filename().string()));
  EXPECT_THAT(r.out, HasSubstr(bad.reason));
  EXPECT_EQ(ReadFile(out), "the user's own document");
  // No temporary or partial file may remain in the output folder.
  EXPECT_EQ(kx::test::Listing(dir_ / "out"), std::set<std::string>{"existing.pdf"});
}

INSTANTIATE_TEST_SUITE_P(
    Identities, BadIdentityTest,
    ::testing::Values(BadIdentity{"WrongPassword", "rsa.p12", "wrong", "does not open with the signing password"},
                      BadIdentity{"Expired", "expired.p12", "password.txt", "expired on 2020-02-01"},
                      BadIdentity{"WeakKey", "weak.p12", "password.txt", "1024 bits; signing needs 2048 bits or more"},
                      BadIdentity{"NoSigningUsage", "nousage.p12", "password.txt",
                                  "key usage does not allow signatures"},
                      BadIdentity{"Truncated", "truncated", "password.txt", "is not a PKCS#12 file"},
                      BadIdentity{"JpegNamedP12", "jpeg", "password.txt", "is not a PKCS#12 file"},
                      BadIdentity{"Missing", "missing", "password.txt", "cannot be read: No such file or directory"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A password file without --sign is a usage error (exit 2), unlike a bad identity (exit 1), and no
// file is created.
TEST_F(SigningTest, APasswordFileWithoutAnIdentityIsAUsageError) {
  const auto r = Certificate((dir_ / "a.pdf").string(), {"--sign-password-file", Id("password.txt")});
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr("no --sign was given"));
  EXPECT_FALSE(fs::exists(dir_ / "a.pdf"));
}

}  // namespace
