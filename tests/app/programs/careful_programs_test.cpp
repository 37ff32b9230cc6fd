// The command lines as a careless or hostile user meets them: inputs that give
// nothing, too much or the wrong thing, and outputs that must not be lost. After
// every failure the exit status is not 0, the message names the input and the
// reason, the file that was there keeps its bytes and nothing else is left behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"
#include "tests/support/unprivileged.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using kx::test::CommandResult;
using kx::test::Fixture;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;
using nlohmann::json;

// The built-in launch token, converted from UTF-16 to UTF-8 so it can travel in the TOKEN
// environment variable. Single certificates pass it with a name in one argument ("$TOKEN Ada");
// batches pass it alone.
const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());
// Planted in each target before a failing command and compared byte for byte afterwards. The
// in-place scripts write the same text with printf and compare hashes of it instead.
constexpr char kPrevious[] = "the bytes the user had before\n";

// Both programs live under the build folder; SetUp stops a test when either is missing.
std::string ReportPdf() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }
std::string CertificatePdf() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }

using kx::test::Listing;

// A one-page report with the given objects (and page properties merged in).
std::string OnePageReport(const json& objects, const json& page_extra = json::object()) {
  // A 100 by 80 page. update() lets page_extra replace these keys, so {"paper_width", 1000} gives
  // a 1000 by 80 page unless paper_height is also given.
  json page = {{"paper_width", 100}, {"paper_height", 80}, {"objects", objects}};
  page.update(page_extra);
  // Compact JSON text. The failure cases put it between single quotes in an echo line, which holds
  // as long as no value contains a single quote.
  return json{{"name", "Careful"}, {"pages", json::array({page})}}.dump();
}

// A 50 by 20 shape at 10,10, which lies inside the 100 by 80 page of OnePageReport.
const json kOneShape = json::array({{{"kind", "shape"}, {"left", 10}, {"top", 10}, {"width", 50}, {"height", 20}}});

class CarefulProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An assertion in SetUp ends the test before its body runs.
    ASSERT_TRUE(fs::exists(ReportPdf()) && fs::exists(CertificatePdf())) << "the programs are built with the tests";
    fs::create_directories(dir_ / "runtime");
    // Replace sets exactly rwx for the owner, so group and other bits left by the umask are
    // cleared on the folder given as XDG_RUNTIME_DIR.
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ / "work");
  }
  // Runs a bash script with the programs as $REPORT_PDF and $CERT_PDF, in dir_/work.
  CommandResult Bash(const std::string& script, const std::string& input = "") {
    // LC_ALL is emptied so LANG alone sets the locale. The script runs with $0 set to the work
    // folder; if the cd fails it exits 99, which no case expects. The input is given on standard
    // input.
    return RunCommand({"env", "REPORT_PDF=" + ReportPdf(), "CERT_PDF=" + CertificatePdf(), "TOKEN=" + kToken,
                       "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(), "LC_ALL=", "LANG=en_US.UTF-8", "bash", "-c",
                       "cd \"$0\" || exit 99; " + script, (dir_ / "work").string()},
                      input);
  }
  // gtest builds a new fixture for each test, so each test starts with its own folder.
  TempDir dir_;
};

// ---- Failures: one table, one shape ------------------------------------------------

struct FailureCase {
  // Also the test's name through the instantiation lambda, so it must be unique and use only
  // letters, digits and underscores.
  std::string name;
  std::string files;    // bash lines run first, in the work folder
  std::string command;  // the command; the target is out.pdf, holding kPrevious
  std::string input;    // standard input
  // 2 for the password sources and RC4 refusals, 1 for everything else in the table.
  int exit_code;
  std::vector<std::string> message;  // parts the output must hold
};

// Makes gtest print only the case's name instead of a dump of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTest : public CarefulProgramsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, FailsClearlyAndLeavesTheTargetAsItWas) {
  const FailureCase& c = GetParam();
  // Every case starts from the same report and the same target, whatever its own setup adds.
  WriteFile(dir_ / "work" / "report.json", OnePageReport(kOneShape));
  WriteFile(dir_ / "work" / "out.pdf", kPrevious);
  if (!c.files.empty()) {
    // The setup must succeed. Asserting here keeps a broken setup from passing as the program's
    // expected failure.
    const auto made = Bash(c.files);
    ASSERT_EQ(made.exit_code, 0) << made.out;
  }
  // Taken after the setup, so files it made (pw, folder.json, the loop link) count as already
  // there. Only what the command adds or removes shows up.
  const auto before = Listing(dir_ / "work");
  const auto r = Bash(c.command, c.input);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  for (const auto& part : c.message) EXPECT_THAT(r.out, HasSubstr(part)) << "missing \"" << part << "\" in:\n" << r.out;
  EXPECT_EQ(ReadFile(dir_ / "work" / "out.pdf"), kPrevious);
  EXPECT_EQ(Listing(dir_ / "work"), before) << "a file was left behind";
  // Bounds output such as that of LongUnknownKey: a 50000-character key may be quoted only in
  // part, before the ellipsis.
  EXPECT_LT(r.out.size(), 1200u) << "messages quote the user's input at length";
}

const std::string kReport = "\"$REPORT_PDF\" report.json -o out.pdf ";
// Token and name form one argument. Both strings end in a space so options can be appended.
const std::string kCert = "\"$CERT_PDF\" \"$TOKEN Ada\" -o out.pdf ";

// The width is spliced in as raw text, so values such as 1e400 that no double holds can still
// reach the program. The page has no objects key.
std::string PaperReport(const std::string& width) {
  return R"({"pages": [{"paper_width": )" + width + R"(, "paper_height": 100}]})";
}

// "<&-" closes standard input. In OwnerPasswordAfterTheOnlyLine the user password takes the one
// line "reader", so the owner password finds none. The endless password cases exit 1, not 2: the
// size limit, not usage, decides them. The 4 KiB cap on password files is far below the 256 MiB
// cap on reports and pictures.
const FailureCase kFailures[] = {
    // Password sources that give no password: usage errors.
    {"UserPasswordFromEmptyInput", "", kReport + "--user-password-file -", "", 2,
     {"Standard input", "user password"}},
    {"UserPasswordFromClosedInput", "", kReport + "--user-password-file - <&-", "", 2,
     {"Standard input", "user password"}},
    {"EmptyPasswordFile", ": > pw", kReport + "--user-password-file pw", "", 2,
     {"user password file 'pw'", "gives no user password"}},
    {"PasswordFileWithEmptyFirstLine", "printf '\\nsecret\\n' > pw", kReport + "--owner-password-file pw", "", 2,
     {"owner password file 'pw'", "gives no owner password"}},
    {"OwnerPasswordAfterTheOnlyLine", "", kReport + "--user-password-file - --owner-password-file -", "reader\n",
     2, {"Standard input", "owner password"}},
    {"CertificateWithEmptyPasswordInput", "", kCert + "--user-password-file -", "", 2, {"user password"}},
    // Passwords RC4 cannot take exactly: refused, never turned into "?".
    {"CyrillicUserPassword", "printf '\\xd0\\xbf\\xd0\\xb0\\xd1\\x80\\xd0\\xbe\\xd0\\xbb\\xd1\\x8c\\n' > pw",
     kReport + "--user-password-file pw", "", 2,
     {"The user password cannot be used: its character U+043F \"\xd0\xbf\" is not in Windows-1252",
      "RC4 takes Windows-1252 passwords only"}},
    {"EmojiOwnerPassword", "printf 'key\\xf0\\x9f\\x94\\x91\\n' > pw", kReport + "--owner-password-file pw", "", 2,
     {"The owner password cannot be used: its character U+1F511", "RC4 takes Windows-1252 passwords only"}},
    {"CertificateCyrillicPasswordOnInput", "", kCert + "--user-password-file -", "\xd0\xbf\xd0\xb0\xd1\x80\n", 2,
     {"user password cannot be used: its character U+043F", "Windows-1252"}},
    {"CertificateEmojiOwnerPassword", "printf '\\xf0\\x9f\\x98\\x80\\n' > pw",
     kCert + "--user-password-file - --owner-password-file pw", "reader\n", 2,
     {"owner password cannot be used: its character U+1F600", "Windows-1252"}},
    {"ByteWithoutACharacterInPassword", "printf 'a\\xc2\\x81b\\n' > pw", kReport + "--user-password-file pw", "", 2,
     {"its character U+0081 is not in Windows-1252"}},
    {"PasswordNotUtf8", "printf 'caf\\xe9\\n' > pw", kReport + "--user-password-file pw", "", 2,
     {"The user password file 'pw' gives a user password that is not UTF-8 text", "Windows-1252"}},
    // Page lists that select nothing or are mistyped.
    {"PageZero", "", kReport + "--pages 0", "", 1, {"the page list '0' selects no page (the report has 1 page)"}},
    {"PagePastTheEnd", "", kReport + "--pages 5", "", 1, {"the page list '5' selects no page"}},
    {"BackwardRange", "", kReport + "--pages 5-2", "", 1, {"the page list '5-2' selects no page"}},
    {"EmptyItem", "", kReport + "--pages 1,,2", "", 1, {"the page list '1,,2' is not valid: item 2 is empty"}},
    {"LeadingComma", "", kReport + "--pages ,1", "", 1, {"the page list ',1' is not valid: item 1 is empty"}},
    {"NegativePage", "", kReport + "--pages=-1", "", 1, {"'-1' is not a page number or a range of pages"}},
    {"CertificatePastItsPage", "", kCert + "--pages 2", "", 1, {"the page list '2' selects no page"}},
    // Paper and positions PDF cannot hold.
    {"HugePaper", "echo '" + PaperReport("1e308") + "' > report.json", kReport, "", 1,
     {"report.json: /pages/0/paper_width: must be from 1.06 to 5080 mm"}},
    {"TinyPaper", "echo '" + PaperReport("1e-300") + "' > report.json", kReport, "", 1,
     {"report.json: /pages/0/paper_width: must be from"}},
    {"KilometrePaper", "echo '" + PaperReport("1e6") + "' > report.json", kReport, "", 1,
     {"report.json: /pages/0/paper_width: must be from"}},
    {"PaperBeyondDouble", "echo '" + PaperReport("1e400") + "' > report.json", kReport, "", 1,
     {"report.json: /pages/0/paper_width:"}},
    {"FarPosition", "echo '" + OnePageReport(json::array({{{"kind", "shape"}, {"left", 1e9}, {"width", 5}}})) +
                        "' > report.json",
     kReport, "", 1, {"report.json: /pages/0/objects/0/left: must be within"}},
    {"FarEdge", "echo '" + OnePageReport(json::array({{{"kind", "shape"}, {"top_mm", 11000}, {"height_mm", 1000}}})) +
                    "' > report.json",
     kReport, "", 1, {"report.json: /pages/0/objects/0/height_mm: the bottom edge lies beyond 32767 points"}},
    // Reports that cannot be read: the system's reason.
    {"MissingReport", "", "\"$REPORT_PDF\" missing.json -o out.pdf", "", 1,
     {"missing.json: the report file cannot be read: No such file or directory"}},
    {"FolderAsReport", "mkdir folder.json", "\"$REPORT_PDF\" folder.json -o out.pdf", "", 1,
     {"folder.json: the report file cannot be read: Is a directory"}},
    {"SymlinkLoop", "ln -s loop.json loop.json", "\"$REPORT_PDF\" loop.json -o out.pdf", "", 1,
     {"loop.json: the report file cannot be read: Too many levels of symbolic links"}},
    // Endless inputs: capped, and named.
    {"EndlessReport", "", "\"$REPORT_PDF\" /dev/zero -o out.pdf", "", 1,
     {"/dev/zero: the report file is too large: it is larger than 256 MiB"}},
    {"EndlessPicture",
     "echo '" + OnePageReport(json::array({{{"kind", "picture"}, {"picture", {{"file", "/dev/zero"}}}}})) +
         "' > report.json",
     kReport, "", 1, {"the picture file '/dev/zero' is too large: it is larger than 256 MiB"}},
    {"EndlessPasswordFile", "", kReport + "--user-password-file /dev/zero", "", 1,
     {"user password file '/dev/zero' is too large", "4 KiB"}},
    {"EndlessPasswordInput", "", "head -c 100000 /dev/zero | " + kReport + "--user-password-file -", "", 1,
     {"password line on standard input is too large"}},
    // A huge unknown key is quoted in part.
    {"LongUnknownKey", "echo '{\"" + std::string(50000, 'k') + "\": 1}' > report.json", kReport, "", 1,
     {"report.json: /kkkk", "\xE2\x80\xA6: unknown property of a report"}},
};

// The lambda names each instance after its case, so a failure shows as, for example,
// Inputs/FailureTest.PageZero.
INSTANTIATE_TEST_SUITE_P(Inputs, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& case_info) { return case_info.param.name; });

TEST_F(CarefulProgramsTest, UnreadableReportGivesThePermissionReason) {
  // Root reads a file with no permission bits anyway. Under root the command must run
  // unprivileged, so the test requires setpriv.
  if (geteuid() == 0) KX_REQUIRE_PROGRAM("setpriv");
  WriteFile(dir_ / "work" / "secret.json", OnePageReport(kOneShape));
  // Unreadable to its owner too: the program may run as the file's owner.
  fs::permissions(dir_ / "work" / "secret.json", fs::perms::none, fs::perm_options::replace);
  // The temporary folder and the work folder are opened to everyone, so the unprivileged user can
  // enter work and reach secret.json.
  fs::permissions(dir_.path(), fs::perms::all, fs::perm_options::replace);
  fs::permissions(dir_ / "work", fs::perms::all, fs::perm_options::replace);
  const auto r = Bash(kx::test::UnprivilegedPrefix() + "\"$REPORT_PDF\" secret.json -o out.pdf");
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("secret.json: the report file cannot be read: Permission denied"));
  // This test never creates out.pdf, so the refusal must leave no file at all.
  EXPECT_FALSE(fs::exists(dir_ / "work" / "out.pdf"));
}

TEST_F(CarefulProgramsTest, BatchRefusesAPageListThatSelectsNothing) {
  WriteFile(dir_ / "work" / "names.txt", "ANN\nBOB\n");
  fs::create_directories(dir_ / "work" / "out");
  // The certificate has a single page (CertificatePastItsPage refuses page 2), so page 3 selects
  // nothing. The batch must stop before any certificate is written or reported.
  const auto r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out --pages 3");
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("the page list '3' selects no page"));
  EXPECT_THAT(r.out, Not(HasSubstr("written")));
  EXPECT_TRUE(Listing(dir_ / "work" / "out").empty());
}

TEST_F(CarefulProgramsTest, EndlessNamesFileIsNamed) {
  fs::create_directories(dir_ / "work" / "out");
  const auto r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names /dev/zero --output-dir out");
  EXPECT_EQ(r.exit_code, 1) << r.out;
  // The names file has its own cap, 16 MiB, smaller than the 256 MiB cap on reports.
  EXPECT_THAT(r.out, HasSubstr("the names file '/dev/zero' is too large: it is larger than 16 MiB"));
  EXPECT_TRUE(Listing(dir_ / "work" / "out").empty());
}

// ---- Pipes keep working --------------------------------------------------------------

TEST_F(CarefulProgramsTest, NamesAndPasswordsThroughProcessSubstitution) {
  // qpdf checks that the written PDF really opens with the password.
  KX_REQUIRE_PROGRAM("qpdf");
  fs::create_directories(dir_ / "work" / "out");
  // The names arrive through a /dev/fd pipe, not a regular file. They must still give one file per
  // name.
  auto r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names <(printf 'ANN\\nBOB\\n') --output-dir out");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Listing(dir_ / "work" / "out"),
            (std::set<std::string>{"Kestrolux Certificate - ANN.pdf", "Kestrolux Certificate - BOB.pdf"}));

  WriteFile(dir_ / "work" / "report.json", OnePageReport(kOneShape));
  // The writer runs in the background because opening the FIFO blocks until the program opens it
  // for reading; in the foreground, bash would wait forever.
  r = Bash("mkfifo pw.fifo && (echo sesame > pw.fifo &) && " + kReport + "--user-password-file pw.fifo");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto shown = RunCommand({"qpdf", "--show-encryption", "--password=sesame", (dir_ / "work/out.pdf").string()});
  EXPECT_THAT(shown.out, HasSubstr("Supplied password is user password"));
}

// ---- Batch never replaces what is there ------------------------------------------

TEST_F(CarefulProgramsTest, BatchTakesTheNextFreeNameAndSaysSo) {
  const fs::path out = dir_ / "work" / "out";
  fs::create_directories(out);
  WriteFile(dir_ / "work" / "names.txt", "ANN\nBOB\nANN\n");
  WriteFile(out / "Kestrolux Certificate - BOB.pdf", kPrevious);

  // Trace: ANN takes ANN.pdf. BOB finds BOB.pdf and takes BOB (2).pdf. The second ANN takes ANN
  // (2).pdf. That makes four files, and only BOB is counted as numbered because a file was there.
  auto r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFile(out / "Kestrolux Certificate - BOB.pdf"), kPrevious);
  EXPECT_EQ(Listing(out), (std::set<std::string>{"Kestrolux Certificate - ANN.pdf", "Kestrolux Certificate - ANN (2).pdf",
                                                 "Kestrolux Certificate - BOB.pdf",
                                                 "Kestrolux Certificate - BOB (2).pdf"}));
  EXPECT_THAT(r.out, HasSubstr("3 certificates written"));
  EXPECT_THAT(r.out, HasSubstr("1 written under a numbered name, as a file of the name was there"));
  EXPECT_THAT(r.out, HasSubstr("\"BOB\" -> Kestrolux Certificate - BOB (2).pdf (a file of that name was there)"));

  // A second run adds beside the first; --overwrite replaces on purpose.
  const std::string first_ann = ReadFile(out / "Kestrolux Certificate - ANN.pdf");
  // A second run, starting from those four files: ANN (3), BOB (3) and ANN (4) make seven, all
  // three numbered. ANN.pdf keeps the first run's bytes.
  r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Listing(out).size(), 7u);
  EXPECT_TRUE(fs::exists(out / "Kestrolux Certificate - ANN (4).pdf"));
  EXPECT_EQ(ReadFile(out / "Kestrolux Certificate - ANN.pdf"), first_ann);
  EXPECT_THAT(r.out, HasSubstr("3 written under a numbered name"));

  // With --overwrite the count stays at 7, so no new name is made. BOB.pdf, which held kPrevious
  // since setup, now holds a PDF.
  r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out --overwrite");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Listing(out).size(), 7u);
  EXPECT_NE(ReadFile(out / "Kestrolux Certificate - BOB.pdf"), kPrevious);
  EXPECT_THAT(ReadFile(out / "Kestrolux Certificate - BOB.pdf"), StartsWith("%PDF-1.5"));
  EXPECT_THAT(r.out, Not(HasSubstr("numbered name")));
}

TEST_F(CarefulProgramsTest, ConcurrentBatchesDoNotOverwriteEachOther) {
  const fs::path out = dir_ / "work" / "out";
  fs::create_directories(out);
  std::string names;
  for (int i = 1; i <= 10; ++i) names += "person " + std::to_string(i) + "\n";
  WriteFile(dir_ / "work" / "names.txt", names);
  // Both batches run at once into the same folder. Each exit status is collected with wait, and
  // the two are ORed so either failure fails the script; the logs are printed for the failure
  // message.
  const auto r = Bash(
      "\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out > a.log 2>&1 & a=$!; "
      "\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out > b.log 2>&1 & b=$!; "
      "wait $a; ra=$?; wait $b; rb=$?; cat a.log b.log; exit $((ra | rb))");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto files = Listing(out);
  // Ten names twice must give 20 distinct files. Each must start as a PDF, so no file was shared
  // between the two runs.
  EXPECT_EQ(files.size(), 20u) << r.out;
  for (const auto& file : files) EXPECT_THAT(ReadFile(out / file), StartsWith("%PDF-1.5")) << file;
}

// ---- What reaches the terminal -------------------------------------------------------

TEST_F(CarefulProgramsTest, OnlyTheProgramsOwnMessages) {
  WriteFile(dir_ / "work" / "report.json", OnePageReport(kOneShape));
  // No runtime folder in the environment: Qt would complain about it.
  auto r = Bash("env -u XDG_RUNTIME_DIR \"$CERT_PDF\" \"$TOKEN Ada\" -o cert.pdf");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // On success the certificate program prints exactly one line with the absolute path, and the
  // report program prints nothing.
  EXPECT_EQ(r.out, "Wrote " + (dir_ / "work" / "cert.pdf").string() + "\n");
  r = Bash("env -u XDG_RUNTIME_DIR \"$REPORT_PDF\" report.json -o out.pdf");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "");
}

TEST_F(CarefulProgramsTest, BatchSummaryShowsControlCharactersEscaped) {
  fs::create_directories(dir_ / "work" / "out");
  // (A NUL byte is refused: names_file_program_test.cpp.)
  WriteFile(dir_ / "work" / "names.txt", "ANN\x1B[2J\nB\x01" "B\n");
  const auto r = Bash("\"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr(std::string(1, '\x1B'))));
  EXPECT_THAT(r.out, Not(HasSubstr(std::string(1, '\x01'))));
  // ESC must be shown as \e and byte 0x01 as \x01, each inside the quoted name.
  EXPECT_THAT(r.out, HasSubstr("\"ANN\\e[2J\""));
  EXPECT_THAT(r.out, HasSubstr("\"B\\x01B\""));
}

// ---- Files written over in place --------------------------------------------------
//
// A file whose folder allows no temporary file, or that has a second name, is written
// over in place. A size limit, a full disk or a file system that cannot reserve room is
// found before the first byte of it is touched. Each script sets D (the folder) and
// FILES (the files that must keep their bytes); mounts stay in a private namespace.

struct InPlaceProgramCase {
  std::string name;
  // Mounting needs root, so such a case is skipped for other users.
  bool mounts;          // runs in its own mount namespace
  // Must set D and FILES. Under set -u a missing one makes the script fail. A setup that ends with
  // exit 77 skips the test.
  std::string setup;    // bash, in the work folder, as the test's user
  std::string command;  // bash
  std::vector<std::string> message;
};

void PrintTo(const InPlaceProgramCase& c, std::ostream* os) { *os << c.name; }

class InPlaceProgramTest : public CarefulProgramsTest, public ::testing::WithParamInterface<InPlaceProgramCase> {};

TEST_P(InPlaceProgramTest, FailsBeforeTheFileIsTouched) {
  const InPlaceProgramCase& c = GetParam();
  // As root, setpriv runs the commands unprivileged; mounting cases also need unshare.
  if (c.mounts && geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  if (geteuid() == 0) KX_REQUIRE_PROGRAM("setpriv");
  if (c.mounts) KX_REQUIRE_PROGRAM("unshare");
  fs::permissions(dir_.path(), fs::perms::all, fs::perm_options::replace);
  fs::permissions(dir_ / "work", fs::perms::all, fs::perm_options::replace);
  WriteFile(dir_ / "work" / "report.json", OnePageReport(kOneShape));
  // The script hashes FILES inside D and lists D, runs the command, and prints status=$? right
  // after it so the status is the command's. It then compares hashes and listing, and restores u+w
  // on D so the temporary folder can be removed. It ends with true, so the printed words, not the
  // exit status, carry the verdict.
  WriteFile(dir_ / "work" / "case.sh",
            "set -u\n" + c.setup +
                "\n"
                "sums() { (cd \"$D\" && sha256sum \"${FILES[@]}\"); }\n"
                "sums_before=$(sums); files_before=$(ls -A \"$D\")\n" +
                c.command +
                "\n"
                "echo \"status=$?\"\n"
                "[ \"$(sums)\" = \"$sums_before\" ] && echo unchanged\n"
                "[ \"$(ls -A \"$D\")\" = \"$files_before\" ] && echo same-files\n"
                "chmod u+w \"$D\"\n"
                "true\n");
  // A private mount namespace keeps the tmpfs and ramfs mounts out of sight of the rest of the
  // system, and they go away when it ends.
  const auto r = Bash(c.mounts ? "unshare -m --propagation private bash case.sh" : "bash case.sh");
  // 77 comes from a setup line whose mount failed. Any other nonzero status, such as 78 from a
  // failed probe, fails the assertion below.
  if (r.exit_code == 77) GTEST_SKIP() << "no small file system in a private mount namespace: " << r.out;
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The trailing newline keeps a status such as 12 from matching.
  EXPECT_THAT(r.out, HasSubstr("status=1\n"));
  for (const auto& part : c.message) EXPECT_THAT(r.out, HasSubstr(part)) << "missing \"" << part << "\" in:\n" << r.out;
  // The program must fail before touching the file, so it never reports a partial rewrite.
  EXPECT_THAT(r.out, Not(HasSubstr("partly rewritten")));
  EXPECT_THAT(r.out, HasSubstr("unchanged\n")) << "a file lost its bytes";
  EXPECT_THAT(r.out, HasSubstr("same-files\n")) << "a temporary file was left";
}

// The current user, or nobody under root; the folders are not writable by their owner
// either, since the program may run as their owner.
const std::string kAsNobody = kx::test::UnprivilegedPrefix();
// Used with chown. Under root it gives the file to the unprivileged user; otherwise it names the
// current user, so chown changes nothing.
const std::string kNobodysOwn =
    std::to_string(kx::test::Unprivileged().uid) + ":" + std::to_string(kx::test::Unprivileged().gid);
// The folder is 555 and the target 644, owned by whoever will run the command. The file can be
// written, but no temporary file can be made beside it, so it is written in place.
const std::string kLockedFolder = "mkdir -p rod && printf 'the bytes the user had before\\n' > rod/t.pdf && chown " +
                                  kNobodysOwn + " rod/t.pdf && chmod 644 rod/t.pdf && chmod 555 rod; D=rod; FILES=(t.pdf)";

// trap "" XFSZ ignores SIGXFSZ, so going past ulimit -f fails the write instead of killing the
// program. bash counts ulimit -f in 1024-byte blocks, so 1 and 512 give the 1 KiB and 512 KiB in
// the messages. The nearly full disk is remounted at 1.5 times a probe certificate: a 40000-byte
// probe gives 60000 bytes.
const InPlaceProgramCase kInPlaceCases[] = {
    {"ReportUnderASizeLimitInALockedFolder", false, kLockedFolder,
     kAsNobody + "bash -c 'trap \"\" XFSZ; ulimit -f 1; exec \"$REPORT_PDF\" report.json -o rod/t.pdf'",
     {"Cannot write file \"rod/t.pdf\". The document would be larger than the file size limit of 1 KiB"}},
    {"OverwritingBatchUnderASizeLimitInALockedFolder", false,
     "mkdir out && for n in ANN BOB; do printf 'the bytes the user had before\\n' > \"out/Kestrolux Certificate - "
     "$n.pdf\"; done; chown " +
         kNobodysOwn + " out/*; chmod 644 out/*; chmod 555 out; printf 'ANN\\nBOB\\n' > names.txt; "
         "D=out; FILES=(\"Kestrolux Certificate - ANN.pdf\" \"Kestrolux Certificate - BOB.pdf\")",
     kAsNobody +
         "bash -c 'trap \"\" XFSZ; ulimit -f 512; exec \"$CERT_PDF\" \"$TOKEN\" --names names.txt --output-dir out "
         "--overwrite'",
     {"line 1: \"ANN\" FAILED: ", "line 2: \"BOB\" FAILED: ", "0 certificates written",
      "Cannot write file \"out/Kestrolux Certificate - ANN.pdf\". The document would be larger than the file size "
      "limit of 512 KiB",
      "Cannot write file \"out/Kestrolux Certificate - BOB.pdf\". The document would be larger than the file size "
      "limit of 512 KiB"}},
    {"HardLinkedCertificateOnANearlyFullDisk", true,
     "mkdir disk && mount -t tmpfs -o size=64m tmpfs disk || exit 77\n"
     "\"$CERT_PDF\" \"$TOKEN Ada\" -o disk/probe.pdf > /dev/null || exit 78\n"
     "size=$(stat -c %s disk/probe.pdf); rm disk/probe.pdf\n"
     "mount -o remount,size=$((size + size / 2)) disk || exit 77\n"
     "printf 'the bytes the user had before\\n' > disk/a.pdf && ln disk/a.pdf disk/b.pdf; D=disk; FILES=(a.pdf b.pdf)",
     "\"$CERT_PDF\" \"$TOKEN Ada\" -o disk/a.pdf", {"Cannot write file \"disk/a.pdf\". No space left on device"}},
    {"HardLinkWithoutReservation", true,
     "mkdir disk && mount -t ramfs ramfs disk || exit 77\n"
     "printf 'the bytes the user had before\\n' > disk/a.pdf && ln disk/a.pdf disk/b.pdf; D=disk; FILES=(a.pdf b.pdf)",
     "\"$REPORT_PDF\" report.json -o disk/a.pdf",
     {"Cannot write file \"disk/a.pdf\" in place (it has more than one name): its file system cannot reserve room",
      "The file was left as it was."}},
    {"LockedFolderWithoutReservation", true, "mkdir rod && mount -t ramfs ramfs rod || exit 77\n" + kLockedFolder,
     kAsNobody + "\"$REPORT_PDF\" report.json -o rod/t.pdf",
     {"Cannot write file \"rod/t.pdf\" in place (its folder allows no temporary file): its file system cannot "
      "reserve room"}},
};

// Names each output case after its entry, as the failure table does.
INSTANTIATE_TEST_SUITE_P(Outputs, InPlaceProgramTest, ::testing::ValuesIn(kInPlaceCases),
                         [](const auto& case_info) { return case_info.param.name; });

}  // namespace

// ---- Lack of memory is a failure, not a blank picture ------------------------------

TEST(MemoryPressureTest, APictureWithoutMemoryFailsTheExport) {
  // AddressSanitizer reserves shadow address space, so a ulimit -v limit would stop the program
  // for that reason instead.
  if (std::getenv("ASAN_OPTIONS") != nullptr) {
    GTEST_SKIP() << "a limit on virtual memory cannot work under AddressSanitizer's shadow memory";
  }
  ASSERT_TRUE(fs::exists(ReportPdf())) << ReportPdf() << " is built with the tests";
  TempDir dir;
  // Drawn at 3700 x 3700 pixels the picture needs 52 MiB, besides its own pixels.
  QImage big(4000, 4000, QImage::Format_RGB32);
  big.fill(qRgb(0, 0, 255));
  ASSERT_TRUE(big.save((dir / "big.png").string().c_str(), "PNG"));
  big = QImage();
  // The probe loads Qt as the picture does: a small PNG needs Qt's reader.
  QImage small(8, 8, QImage::Format_RGB32);
  small.fill(qRgb(0, 0, 255));
  ASSERT_TRUE(small.save((dir / "small.png").string().c_str(), "PNG"));
  // The same 1000 by 1000 paper as picture.json, with an 8 by 8 picture in place of the big one.
  // The probe thus pays for Qt and its PNG reader but not for the big picture.
  WriteFile(dir / "shape.json",
            OnePageReport(json::array({{{"kind", "shape"}, {"left", 10}, {"top", 10}, {"width", 50}, {"height", 20}},
                                       {{"kind", "picture"}, {"name", "Small"}, {"width", 8}, {"height", 8},
                                        {"picture", {{"file", (dir / "small.png").string()}}}}}),
                          {{"paper_width", 1000}, {"paper_height", 1000}}));
  // Stretched to 3700 by 3700 without keeping the aspect ratio. 3700 × 3700 × 4 bytes is
  // 54,760,000, about 52 MiB, more than the 48 MiB added below.
  WriteFile(dir / "picture.json",
            OnePageReport(json::array({{{"kind", "picture"}, {"name", "Big"}, {"width", 3700}, {"height", 3700},
                                        {"stretched", true}, {"keep_aspect_ratio", false},
                                        {"picture", {{"file", (dir / "big.png").string()}}}}}),
                          {{"paper_width", 1000}, {"paper_height", 1000}}));
  // The least address space (in steps of 16 MiB) the program needs for a report with a
  // tiny picture, then 48 MiB more: room for everything but the big picture.
  const auto r = RunCommand(
      {"bash", "-c",
       "cd \"$1\" && for kib in $(seq 65536 16384 4194304); do "
       "  if (ulimit -v $kib && \"$0\" shape.json -o probe.pdf) > /dev/null 2>&1; then break; fi; done; "
       "rm -f probe.pdf; ulimit -v $((kib + 49152)) && \"$0\" picture.json -o out.pdf",
       ReportPdf(), dir.path().string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Not enough memory to paint view \"Big\""));

  // With memory enough the same report is written.
  const auto fine = RunCommand({ReportPdf(), (dir / "picture.json").string(), "-o", (dir / "fine.pdf").string()});
  EXPECT_EQ(fine.exit_code, 0) << fine.out;
}
