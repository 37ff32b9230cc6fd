// Protected documents as real readers see them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/pdf/pdf_test_util.h"
#include "tests/support/case_name.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::AddView;
using test::MakeReport;

// Two pages holding each kind of content and string that encryption must cover. The first page has
// a colour and an ellipse. The second has a line whose link target contains parentheses and a
// backslash. An outline entry with é is added as well.
std::unique_ptr<report::Report> Sample() {
  auto r = MakeReport(2);
  r->pages[0]->color = 0x336699;
  AddView<report::ShapeView>(*r, 0, 10, 10, 200, 100).shape = report::ShapeKind::kEllipse;
  AddView<report::LineView>(*r, 1, 0, 0, 300, 0).url = u"https://example.com/(a)\\b";
  r->outline.items = {{u"Caf\u00E9", 0, 0, {}}};
  return r;
}

// Writes a real file rather than memory, so qpdf can read it. The outline and a non-ASCII title
// are switched on, so there are encrypted strings to inspect.
std::string ExportFile(report::Report& r, const std::filesystem::path& path, PdfExport& e) {
  r.PrepareReport();
  test::Quiet(e);
  e.settings().outline = true;
  e.settings().title = u"Secret \u00E9";
  e.filter().file_name = path.string();
  EXPECT_TRUE(report::ExportReport(r, e));
  return test::ReadFile(path);
}

TEST(ProtectionTest, NoPasswordNoEncryption) {
  auto r = Sample();
  const std::string pdf = test::ExportToString(*r);
  // Without passwords there is no /Encrypt dictionary and the information strings stay readable as
  // FEFF hex, but an /ID is still written.
  EXPECT_THAT(pdf, Not(HasSubstr("/Encrypt")));
  EXPECT_THAT(pdf, HasSubstr("/Author <FEFF"));
  EXPECT_THAT(pdf, HasSubstr("/ID [<"));
}

struct PermissionCase {
  const char* name;
  PdfEncBits flags;
  const char* p;
};

class EncryptDictionaryTest : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(EncryptDictionaryTest, CarriesThePermissionValue) {
  auto r = Sample();
  PdfExport e;
  e.settings().user_password = "user";
  e.settings().protection_flags = GetParam().flags;
  const std::string pdf = test::ExportToString(*r, e);
  // The dictionary is RC4 with a 128-bit key, revision 3. /P starts from -64, which clears
  // permission bits 3 to 6; print adds 4, copy 16 and annotate 32. So print, copy and annotate
  // give -64 + 52 = -12, and all four bits set give -4.
  EXPECT_THAT(pdf, HasSubstr("/Encrypt <<\r\n/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n" +
                             std::string(GetParam().p) + "/O ("));
  EXPECT_THAT(pdf, HasSubstr("/CreationDate ("));
  // The creation date is still present but encrypted, so its plain D: prefix must not show.
  EXPECT_THAT(pdf, Not(HasSubstr("/CreationDate (D:"))) << "dates must be encrypted";
  EXPECT_THAT(pdf, Not(HasSubstr("/Author <FEFF"))) << "information strings must be encrypted";
}

INSTANTIATE_TEST_SUITE_P(
    Protection, EncryptDictionaryTest,
    ::testing::Values(PermissionCase{"All", PdfEncBits::All(), "/P -4\r\n"},
                      PermissionCase{"None", PdfEncBits::None(), "/P -64\r\n"},
                      PermissionCase{"PrintCopyAnnotate",
                                     PdfEncBits::None().With(PdfEncBit::kPrint).With(PdfEncBit::kCopy).With(
                                         PdfEncBit::kAnnot),
                                     "/P -12\r\n"}),
    kx::test::CaseName());

TEST(ProtectionTest, UserPasswordAloneBecomesTheOwnerPasswordAndFontsAreEmbedded) {
  auto r = Sample();
  PdfExport e;
  e.settings().user_password = "only";
  e.settings().embedded_fonts = false;
  test::ExportToString(*r, e);
  // The export writes back into the settings. With only a user password set, that password becomes
  // the owner password, and font embedding is turned back on although it was switched off.
  EXPECT_EQ(e.settings().owner_password, "only");
  EXPECT_TRUE(e.settings().embedded_fonts);
}

TEST(ProtectionTest, ReadersOpenWithEitherPasswordAndSeeThePermissions) {
  // Skipped when qpdf is not installed; qpdf acts as the reader in these checks.
  KX_REQUIRE_PROGRAM("qpdf");
  test::TempDir dir;
  auto r = Sample();
  PdfExport e;
  e.settings().user_password = "open sesame";
  e.settings().owner_password = "master";
  e.settings().protection_flags = PdfEncBits::None().With(PdfEncBit::kPrint).With(PdfEncBit::kCopy).With(PdfEncBit::kAnnot);
  ExportFile(*r, dir / "locked.pdf", e);
  const auto path = (dir / "locked.pdf").string();

  // Both the user password and the owner password must open the file and report the same
  // permissions.
  for (const char* password : {"open sesame", "master"}) {
    const auto check = test::RunCommand({"qpdf", "--check", std::string("--password=") + password, path});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    const auto show = test::RunCommand({"qpdf", "--show-encryption", std::string("--password=") + password, path});
    EXPECT_THAT(show.out, HasSubstr("R = 3"));
    // -12 is the same value as the print, copy and annotate case in EncryptDictionaryTest.
    EXPECT_THAT(show.out, HasSubstr("P = -12"));
    EXPECT_THAT(show.out, HasSubstr("print low resolution: allowed"));
    EXPECT_THAT(show.out, HasSubstr("modify other: not allowed"));
    EXPECT_THAT(show.out, HasSubstr("extract for any purpose: allowed"));
  }
  const auto json = test::RunCommand({"qpdf", "--json", "--json-key=encrypt", "--password=master", path});
  EXPECT_THAT(json.out, HasSubstr("\"bits\": 128"));
  EXPECT_THAT(json.out, HasSubstr("\"stringmethod\": \"RC4\""));

  // With a user password set, qpdf must fail to check the file when given no password.
  const auto refused = test::RunCommand({"qpdf", "--check", path});
  EXPECT_NE(refused.exit_code, 0) << "opened without the password";
}

TEST(ProtectionTest, OwnerPasswordAloneOpensWithoutAsking) {
  KX_REQUIRE_PROGRAM("qpdf");
  test::TempDir dir;
  auto r = Sample();
  PdfExport e;
  e.settings().owner_password = "boss";
  ExportFile(*r, dir / "owner.pdf", e);
  const auto check = test::RunCommand({"qpdf", "--check", (dir / "owner.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  // Only the owner password is set here, and after export the user password stays empty, so qpdf
  // opens the file without one.
  EXPECT_EQ(e.settings().user_password, "");
}

// The two reports are built the same way, so they get the same object numbers, and encryption must
// not change the content once it is decrypted.
TEST(ProtectionTest, DecryptedContentEqualsTheUnprotectedExport) {
  KX_REQUIRE_PROGRAM("qpdf");
  test::TempDir dir;
  auto plain_report = Sample();
  PdfExport plain;
  ExportFile(*plain_report, dir / "plain.pdf", plain);
  auto locked_report = Sample();
  PdfExport locked;
  locked.settings().user_password = "pw";
  ExportFile(*locked_report, dir / "locked.pdf", locked);

  // Same object numbering in both: 2 is page one's content stream, 5 page two's.
  for (const char* object : {"2", "5"}) {
    // --raw-stream-data prints the stream without decoding its filters, so the comparison is of
    // the very bytes written, after qpdf has decrypted them.
    const auto a = test::RunCommand({"qpdf", std::string("--show-object=") + object, "--raw-stream-data",
                                     (dir / "plain.pdf").string()});
    const auto b = test::RunCommand({"qpdf", "--password=pw", std::string("--show-object=") + object,
                                     "--raw-stream-data", (dir / "locked.pdf").string()});
    EXPECT_EQ(a.exit_code, 0);
    EXPECT_FALSE(a.out.empty());
    EXPECT_EQ(a.out, b.out) << "object " << object;
  }
  // Strings come back decrypted: title, outline title and link target.
  const auto dump = test::RunCommand({"qpdf", "--password=pw", "--qdf", "--object-streams=disable",
                                      (dir / "locked.pdf").string(), (dir / "open.pdf").string()});
  EXPECT_EQ(dump.exit_code, 0) << dump.out;
  const std::string open = test::ReadFile(dir / "open.pdf");
  // qpdf writes hex strings in lowercase. The expected values are the title "Secret é" and the
  // outline title "Café", each as UTF-16BE.
  EXPECT_THAT(open, HasSubstr("/Title <feff005300650063007200650074002000e9>"));
  EXPECT_THAT(open, HasSubstr("/Title <feff00430061006600e9>"));
  // The link target comes back with its parentheses and backslash escaped, the same form
  // LinkString produces.
  EXPECT_THAT(open, HasSubstr("/URI (https://example.com/\\(a\\)\\\\b)")) << open.substr(0, 4000);
}

// Two exports of the same report with the same password must differ in /ID. /U, which the standard
// security handler computes with the /ID, must change along with it.
TEST(ProtectionTest, TwoExportsHaveDifferentKeys) {
  auto r = Sample();
  PdfExport e;
  e.settings().user_password = "same";
  const std::string a = test::ExportToString(*r, e);
  const std::string b = test::ExportToString(*r, e);
  std::smatch ua, ub;
  ASSERT_TRUE(std::regex_search(a, ua, std::regex("/ID \\[<([0-9a-f]+)>")));
  ASSERT_TRUE(std::regex_search(b, ub, std::regex("/ID \\[<([0-9a-f]+)>")));
  EXPECT_NE(ua[1], ub[1]);
  // Each text is compared from its /U entry to the end of the file.
  EXPECT_NE(a.substr(a.find("/U (")), b.substr(b.find("/U (")));
  // /O depends on the passwords only.
  const auto o = [](const std::string& s) { return s.substr(s.find("/O ("), s.find("/U (") - s.find("/O (")); };
  EXPECT_EQ(o(a), o(b));
}

}  // namespace
}  // namespace kx::pdf
