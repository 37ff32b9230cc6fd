// Inputs that used to crash the programs, to pass for success with a broken
// document, or to fail with a message that did not say why. Each case runs the
// built program as a user does: the exit status is not 0, the message names the
// view or the JSON pointer and the reason, the file that was there keeps its
// bytes, and nothing else is left beside it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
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
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;
using nlohmann::json;

const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());
constexpr char kPrevious[] = "the bytes the user had before\n";

std::string ReportPdf() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }
std::string CertificatePdf() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }

using kx::test::Listing;

// A one-page report holding the given objects after a shape.
std::string OnePageReport(json objects) {
  const json shape = {{"kind", "shape"}, {"left", 10}, {"top", 10}, {"width", 50}, {"height", 20}};
  objects.insert(objects.begin(), shape);
  json page = {{"paper_width", 100}, {"paper_height", 80}, {"objects", objects}};
  return json{{"name", "Hostile"}, {"pages", json::array({page})}}.dump();
}

std::string BarCodeReport(const std::u16string& text) {
  return OnePageReport(json::array({{{"kind", "bar_code"},
                                     {"name", "Code1"},
                                     {"left", 10},
                                     {"top", 40},
                                     {"width", 300},
                                     {"height", 40},
                                     {"text", kx::platform::Utf16ToUtf8(text)}}}));
}

std::string MemoReport(const json& memo) {
  json view = {{"kind", "memo"}, {"name", "Memo1"}, {"left", 10}, {"top", 40}, {"width", 200}, {"height", 30}};
  view.update(memo);
  return OnePageReport(json::array({view}));
}

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ReportPdf()) && fs::exists(CertificatePdf())) << "the programs are built with the tests";
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ / "work");
  }
  // Runs a bash script with the programs as $REPORT_PDF and $CERT_PDF, in dir_/work.
  CommandResult Bash(const std::string& script) {
    return RunCommand({"env", "REPORT_PDF=" + ReportPdf(), "CERT_PDF=" + CertificatePdf(), "TOKEN=" + kToken,
                       "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(), "LC_ALL=", "LANG=en_US.UTF-8", "bash", "-c",
                       "cd \"$0\" || exit 99; " + script, (dir_ / "work").string()});
  }
  TempDir dir_;
};

// ---- Failures: one table --------------------------------------------------------------

struct FailureCase {
  std::string name;
  std::string report;   // report.json, when not empty
  std::string files;    // bash lines run first, in the work folder
  std::string command;  // the target is out.pdf, holding kPrevious
  int exit_code;
  std::vector<std::string> message;  // parts the output must hold
  std::vector<std::string> absent;   // parts it must not hold
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class HostileFailureTest : public HostileInputTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HostileFailureTest, FailsClearlyAndLeavesTheTargetAsItWas) {
  const FailureCase& c = GetParam();
  if (!c.report.empty()) WriteFile(dir_ / "work" / "report.json", c.report);
  WriteFile(dir_ / "work" / "out.pdf", kPrevious);
  if (!c.files.empty()) {
    const auto made = Bash(c.files);
    ASSERT_EQ(made.exit_code, 0) << made.out;
  }
  const auto before = Listing(dir_ / "work");
  const auto r = Bash(c.command);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  for (const auto& part : c.message) EXPECT_THAT(r.out, HasSubstr(part)) << "missing \"" << part << "\" in:\n" << r.out;
  for (const auto& part : c.absent) EXPECT_THAT(r.out, Not(HasSubstr(part)));
  EXPECT_EQ(ReadFile(dir_ / "work" / "out.pdf"), kPrevious);
  EXPECT_EQ(Listing(dir_ / "work"), before) << "a file was left behind";
  EXPECT_LT(r.out.size(), 1200u) << "messages quote the user's input at length";
}

const std::string kReport = "\"$REPORT_PDF\" report.json -o out.pdf";
const std::string kBatch = "\"$CERT_PDF\" \"$TOKEN\" --names names.txt ";
const std::string kNotInCodeSetB = ", which Code 128 code set B cannot encode (it takes U+0020 to U+007F only)";

const FailureCase kFailures[] = {
    // Bar codes: too long (the length that crashed), and letters code set B lacks.
    {"BarCodeThatCrashed", BarCodeReport(std::u16string(11408, u'7')), "", kReport, 1,
     {"The bar code of view \"Code1\" cannot be drawn: its text has 11408 characters, more than the 1000 a bar "
      "code holds"},
     {}},
    {"BarCodeOneOverTheCap", BarCodeReport(std::u16string(1001, u'A')), "", kReport, 1,
     {"view \"Code1\" cannot be drawn: its text has 1001 characters"}, {}},
    {"BarCodeAccented", BarCodeReport(u"caf\u00e9"), "", kReport, 1,
     {"The bar code of view \"Code1\" cannot be drawn: its text has U+00E9 at character 4" + kNotInCodeSetB}, {}},
    {"BarCodeControlCharacter", BarCodeReport(u"A\x1B[2J"), "", kReport, 1,
     {"view \"Code1\" cannot be drawn: its text has U+001B at character 2" + kNotInCodeSetB},
     {"\x1B"}},
    {"BarCodeEmoji", BarCodeReport(u"id \U0001F600"), "", kReport, 1,
     {"view \"Code1\" cannot be drawn: its text has U+1F600 at character 4" + kNotInCodeSetB}, {}},
    {"BarCodeToStandardOutput", BarCodeReport(u"\u00fc"), "", "\"$REPORT_PDF\" report.json -o - > /dev/null", 1,
     {"its text has U+00FC at character 1"}, {}},
    // Font names: a NUL cannot be in a PDF name.
    {"FontNameWithNul", MemoReport({{"text", "x"}, {"font", {{"name", std::string("Ari\0al", 6)}}}}), "", kReport, 1,
     {"report.json: /pages/0/objects/1/font/name: a font name cannot hold a NUL character (U+0000 at character 4)"},
     {}},
    {"HighlightFontNameWithEscape",
     MemoReport({{"text", "x"}, {"highlight", {{"font", {{"name", "Arial\x1B[31m"}}}}}}), "", kReport, 1,
     {"report.json: /pages/0/objects/1/highlight/font/name: a font name cannot hold a control character (U+001B "
      "at character 6)"},
     {"\x1B"}},
    // A one-word memo of 50 MB: refused before it is laid out, its size named.
    {"OneWordMemoOf50MB", "",
     "{ printf '{\"pages\": [{\"objects\": [{\"kind\": \"memo\", \"name\": \"Memo1\", \"width\": 200, "
     "\"height\": 30, \"text\": \"'; head -c 50000000 /dev/zero | tr '\\0' w; printf '\"}]}]}'; } > report.json",
     kReport, 1,
     {"Memo \"Memo1\" is too large to lay out (50 MB of text): a line of it would have 50000000 characters, more "
      "than the 1048576 a line can hold"},
     {"bad_alloc"}},
    // Messages that said the wrong thing or said it twice.
    {"OutputFolderIsAFile", "", "echo ANN > names.txt; : > folder.txt", kBatch + "--output-dir folder.txt", 1,
     {"the output folder 'folder.txt' is not a folder."}, {"does not exist"}},
    {"OutputFolderMissing", "", "echo ANN > names.txt", kBatch + "--output-dir nowhere", 1,
     {"the output folder 'nowhere' does not exist."}, {}},
    {"OutputFolderBelowAFile", "", "echo ANN > names.txt; : > folder.txt", kBatch + "--output-dir folder.txt/sub", 1,
     {"the output folder 'folder.txt/sub' cannot be reached: Not a directory."}, {"does not exist"}},
    {"ShardNotAFraction", "", "echo ANN > names.txt; mkdir out", kBatch + "--output-dir out --shard x", 2,
     {"--shard: takes K/N with 0 <= K < N (for example 0/4), not 'x'"}, {"--shard: --shard"}},
    {"PasswordLineTooLong", OnePageReport(json::array()), "head -c 5000 /dev/zero | tr '\\0' a > pw",
     kReport + " --user-password-file pw", 1,
     {"The user password file 'pw' is too large: its first line is longer than 4 KiB"}, {"line it is"}},
};

INSTANTIATE_TEST_SUITE_P(Inputs, HostileFailureTest, ::testing::ValuesIn(kFailures),
                         kx::test::CaseName());

// The longest bar code and names beyond ASCII are no failure: they are written, and
// written so that qpdf finds nothing wrong.
TEST_F(HostileInputTest, LongestBarCodeAndForeignFontNamesAreWritten) {
  KX_REQUIRE_PROGRAM("qpdf");
  WriteFile(dir_ / "work" / "code.json", BarCodeReport(std::u16string(1000, u'~')));
  WriteFile(dir_ / "work" / "font.json",
            MemoReport({{"text", "Hello"}, {"font", {{"name", "\xE5\xBE\xAE\xE8\xBD\xAF (Ya) #1"}}}}));
  for (const char* name : {"code", "font"}) {
    SCOPED_TRACE(name);
    const auto r = Bash("\"$REPORT_PDF\" " + std::string(name) + ".json -o " + name + ".pdf && qpdf --check " + name +
                        ".pdf");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("No syntax or stream encoding errors found"));
  }
}

// ---- Lack of memory is named -----------------------------------------------------------
// Under every limit on address space from 24 MiB up to the one that lets the
// report through, a failure names what ran out: the report file, the memo being
// laid out, a view being painted; never a bare "std::bad_alloc", never a crash.

TEST_F(HostileInputTest, EveryLackOfMemoryIsNamed) {
  if (std::getenv("ASAN_OPTIONS") != nullptr) {
    GTEST_SKIP() << "a limit on virtual memory cannot work under AddressSanitizer's shadow memory";
  }
  std::string words;
  for (int i = 0; i < 400000; ++i) words += "word ";
  WriteFile(dir_ / "work" / "report.json",
            MemoReport({{"text", words}, {"width", 300}, {"height", 300}}));
  WriteFile(dir_ / "work" / "out.pdf", kPrevious);
  const auto r = Bash(
      "for kib in $(seq 24576 8192 1048576); do "
      "  ( ulimit -v $kib; \"$REPORT_PDF\" report.json -o out.pdf ) > log 2>&1; status=$?; "
      "  if [ $status -eq 0 ]; then echo \"written at $kib\"; rm log; exit 0; fi; "
      "  echo \"== $kib: status $status\"; cat log; "
      "  cmp -s out.pdf <(printf 'the bytes the user had before\\n') || { echo 'target changed'; exit 1; }; "
      "  [ \"$(ls -A | wc -l)\" -eq 3 ] || { ls -A; echo 'a file was left behind'; exit 1; }; "
      "done; exit 1");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("written at"));
  EXPECT_THAT(r.out, Not(HasSubstr("bad_alloc")));
  // Each failure: exit status 1 and a sentence on what ran out.
  std::size_t failures = 0;
  for (std::size_t start = r.out.find("== "); start != std::string::npos;) {
    const std::size_t next = r.out.find("\n== ", start);
    const std::string failure = r.out.substr(start, next == std::string::npos ? std::string::npos : next - start);
    ++failures;
    EXPECT_THAT(failure, HasSubstr(": status 1\nError: ")) << failure;
    EXPECT_THAT(failure, HasSubstr("ot enough memory")) << failure;
    start = next == std::string::npos ? next : next + 1;
  }
  EXPECT_GT(failures, 0u) << "no limit was low enough to fail: " << r.out;
}

// ---- FIFOs wait in open, as every Unix program does ------------------------------------
// Neither test waits for a time: the other end is opened after the program was
// started, so the document (or the report) only gets through if the program waited.

TEST_F(HostileInputTest, OutputFifoWaitsForItsReader) {
  KX_REQUIRE_PROGRAM("qpdf");
  WriteFile(dir_ / "work" / "report.json", OnePageReport(json::array()));
  // Should the program end without opening the FIFO, opening it read-write there
  // releases the reader, so that a failure cannot hang the test.
  const auto r = Bash(
      "mkfifo out.fifo; { \"$REPORT_PDF\" report.json -o out.fifo; echo $? > status; exec 3<>out.fifo; } & "
      "cat out.fifo > got.pdf; wait; cat status; qpdf --check got.pdf");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("0\nchecking got.pdf"));
  EXPECT_THAT(r.out, HasSubstr("No syntax or stream encoding errors found"));
  EXPECT_EQ(Listing(dir_ / "work"), (std::set<std::string>{"got.pdf", "out.fifo", "report.json", "status"}));
}

TEST_F(HostileInputTest, InputFifoWaitsForItsWriter) {
  KX_REQUIRE_PROGRAM("qpdf");
  WriteFile(dir_ / "work" / "report.json", OnePageReport(json::array()));
  const auto r = Bash(
      "mkfifo in.json; { \"$REPORT_PDF\" in.json -o got.pdf; echo $? > status; exec 3<>in.json; } & "
      "cat report.json > in.json; wait; cat status; qpdf --check got.pdf");
  EXPECT_THAT(r.out, HasSubstr("0\nchecking got.pdf"));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("No syntax or stream encoding errors found"));
}

// A wait without a reader ends with the signal and leaves nothing behind.
TEST_F(HostileInputTest, WaitingOnAFifoEndsWithASignal) {
  WriteFile(dir_ / "work" / "report.json", OnePageReport(json::array()));
  const auto r = Bash(
      "mkfifo out.fifo; { \"$REPORT_PDF\" report.json -o out.fifo & pid=$!; }; kill -TERM $pid; wait $pid; "
      "echo \"status $?\"");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("status 143"));
  EXPECT_EQ(Listing(dir_ / "work"), (std::set<std::string>{"out.fifo", "report.json"}));
}

}  // namespace
