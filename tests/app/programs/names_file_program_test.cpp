// The names file through the real batch program: UTF-16 with its byte-order mark gives
// the right names, every line end ends a line, and a file that is not text is refused
// before any certificate is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/case_name.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using kx::test::CommandResult;
using kx::test::Listing;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

// The built-in launch token as UTF-8, so it can be passed as the first argument after the program
// on each batch run.
const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

// SetUp stops the test with a message when this built program is missing.
std::string Cli() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }

// Writes the byte-order mark for the chosen order, then each UTF-16 code unit as two bytes. For
// example, unit 0x00FC gives 0x00 0xFC big-endian and 0xFC 0x00 little-endian. Surrogates pass
// through unit by unit, so a character outside the first plane takes four bytes, and a lone
// surrogate is written as given.
std::string Utf16(std::u16string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    // The shift keeps the unit's upper 8 bits, and the mask below keeps its lower 8.
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

// The file name expected for each certificate, checked both in the program's log and in the folder
// listing.
std::string CertificateFile(const std::string& name) { return "Kestrolux Certificate - " + name + ".pdf"; }

class NamesFileProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Cli())) << Cli() << " is built with the tests";
    fs::create_directories(dir_ / "runtime");
    // Replace leaves the runtime folder, which each run gets as XDG_RUNTIME_DIR and TMPDIR, open
    // to the owner alone, whatever the umask gave it.
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ / "out");
  }

  // Each call overwrites names.txt, so a test can run several files in turn. An empty LC_ALL
  // leaves LANG to set the locale, and --jobs 1 runs the batch with a single job.
  CommandResult Batch(const std::string& names_bytes, const fs::path& out) {
    WriteFile(dir_ / "names.txt", names_bytes);
    return RunCommand({"env", "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(), "TMPDIR=" + (dir_ / "runtime").string(),
                       "LC_ALL=", "LANG=en_US.UTF-8", Cli(), kToken, "--names", (dir_ / "names.txt").string(),
                       "--output-dir", out.string(), "--jobs", "1"});
  }

  TempDir dir_;
};

TEST_F(NamesFileProgramTest, Utf16FilesGiveTheirNames) {
  KX_REQUIRE_PROGRAM("pdftotext");
  // A Deseret name (outside the first plane, upper-cased by the program) and a German one.
  const std::u16string names = u"\U00010428\U0001042F smith\r\nj\u00FCrgen\r\n";
  // The expected names in UTF-8 after upper-casing. The log line, both file names and the PDF text
  // are all compared with these two strings.
  const std::string deseret = "\xF0\x90\x90\x80\xF0\x90\x90\x87 SMITH";
  const std::string german = "J\xC3\x9CRGEN";
  // Both byte orders are tried, each writing into a folder of its own, so each listing sees only
  // its own run.
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    const fs::path out = dir_ / (big_endian ? "be" : "le");
    fs::create_directories(out);
    const auto r = Batch(Utf16(names, big_endian), out);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("line 1: \"" + deseret + "\" -> " + CertificateFile(deseret)));
    EXPECT_THAT(r.out, HasSubstr("2 certificates written"));
    // Exactly two certificates for the two lines ending in CR LF, with nothing else in the folder.
    EXPECT_EQ(Listing(out), (std::set<std::string>{CertificateFile(deseret), CertificateFile(german)}));
    for (const std::string& name : {deseret, german}) {
      const auto text = RunCommand({"pdftotext", "-enc", "UTF-8", (out / CertificateFile(name)).string(), "-"});
      ASSERT_EQ(text.exit_code, 0) << text.out;
      EXPECT_THAT(text.out, HasSubstr(name));
    }
  }
}

TEST_F(NamesFileProgramTest, CarriageReturnsAloneEndLines) {
  KX_REQUIRE_PROGRAM("pdftotext");
  const auto r = Batch("ann\rbob\r\rcid\r", dir_ / "out");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("line 3: empty, skipped"));
  EXPECT_THAT(r.out, HasSubstr("line 4: \"CID\""));
  EXPECT_THAT(r.out, HasSubstr("3 certificates written"));
  EXPECT_EQ(Listing(dir_ / "out"),
            (std::set<std::string>{CertificateFile("ANN"), CertificateFile("BOB"), CertificateFile("CID")}));
  const auto text = RunCommand({"pdftotext", "-enc", "UTF-8", (dir_ / "out" / CertificateFile("BOB")).string(), "-"});
  EXPECT_THAT(text.out, HasSubstr("BOB"));
  // BOB's PDF lacks CID, so the text after a lone CR was not kept in the previous name.
  EXPECT_THAT(text.out, Not(HasSubstr("CID")));
}

struct RefusedCase {
  const char* name;
  std::string bytes;
  // name becomes the test case name, and bytes are the raw file contents.
  std::string message;  // after "Error: the names file '.../names.txt' "
};

class NamesFileRefusedTest : public NamesFileProgramTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(NamesFileRefusedTest, ExitsWithOneNamingTheLineAndWritesNothing) {
  const RefusedCase& c = GetParam();
  const auto r = Batch(c.bytes, dir_ / "out");
  EXPECT_EQ(r.exit_code, 1) << r.out;
  // The message must quote the full path of the names file.
  EXPECT_THAT(r.out, HasSubstr("Error: the names file '" + (dir_ / "names.txt").string() + "' " + c.message)) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("written")));
  // An empty listing shows the refusal came before any certificate was written.
  EXPECT_EQ(Listing(dir_ / "out"), std::set<std::string>{}) << "nothing in the output folder";
}

INSTANTIATE_TEST_SUITE_P(
    Files, NamesFileRefusedTest,
    ::testing::Values(
        RefusedCase{"Latin1", "ann\nbob\nJ\xFCrgen\n", "is not valid UTF-8 on line 3 (byte 2 of the line: 0xFC)"},
        RefusedCase{"Utf16WithoutBom", std::string("a\0n\0n\0\r\0\n\0", 10),
                    "holds a NUL byte on line 1 (byte 2 of the line); it may be UTF-16 without a byte-order mark"},
        RefusedCase{"Utf16UnpairedSurrogate", Utf16(u"ann\nb\xD800ob\n", false),
                    "is UTF-16 with an unpaired surrogate (0xD800) on line 2"}),
    kx::test::CaseName());

}  // namespace
