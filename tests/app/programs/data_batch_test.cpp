// Certificates from a template of one's own and a CSV data file, through the real
// programs: every row's values in its certificate, the batch's options kept, every
// fault named by line before anything is written, and a template export equal to
// report-pdf's export of the same filled report.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <map>
#include <set>
#include <sstream>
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
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

// The launch token in UTF-8. Every call to the certificate program gives it as the first argument,
// either alone ahead of the batch options or joined by one space to a recipient's name in a single
// argument.
const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

// The programs are found in the build tree through KX_BINARY_DIR, so the tests run only against
// binaries from the same build.
std::string Cli() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }
std::string ReportPdf() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }
// The example template and CSV sit two levels above the fixtures folder, under docs/examples.
// Several tests rely on their content: five rows, and the columns serial, name, course, grade and
// url.
fs::path Examples() { return fs::path(KX_FIXTURES_DIR) / ".." / ".." / "docs" / "examples"; }

// 2026-12-17 12:00:00 UTC.
constexpr char kFixedTime[] = "1797508800";

// The example's rows: what each certificate must show.
struct Row {
  // A row's values as the certificate must show them. The name is in capitals, as the program
  // prints it and uses it in file names.
  std::string serial, name, course, grade, url;
};
// In the order of the example file's rows. Row index 2 has a line break in its course, so its
// record spans two lines of the file and moves every later row down by one line.
const std::vector<Row> kExampleRows = {
    {"KX-2026-0001", "ADA LOVELACE", "Analytical Engines, Part I", "A",
     "https://certificates.example.org/verify/KX-2026-0001"},
    {"KX-2026-0002", "GRACE HOPPER", "Compilers: \"From Words to Code\"", "A+",
     "https://certificates.example.org/verify/KX-2026-0002"},
    {"KX-2026-0003", "JOS\xC3\x89 MART\xC3\x8D", "Poetry\nand Prose", "B",
     "https://certificates.example.org/verify/KX-2026-0003"},
    {"KX-2026-0004", "\xD0\x90\xD0\x99\xD0\x93\xD0\x95\xD0\xA0\xD0\x98\xD0\x9C \xD0\xA1\xD0\x90\xD0\x9F\xD0\x90\xD0\xA0"
                     "\xD0\x9E\xD0\x92\xD0\x90",
     "\xD0\xA1\xD0\xB5\xD1\x82\xD0\xB8 \xD0\xB8 \xD0\xBF\xD1\x80\xD0\xBE\xD1\x82\xD0\xBE\xD0\xBA\xD0\xBE\xD0\xBB\xD1\x8B",
     "A", "https://certificates.example.org/verify/KX-2026-0004"},
    {"KX-2026-0005", "\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E",
     "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\xE3\x83\x99\xE3\x83\xBC\xE3\x82\xB9\xE5\x85\xA5\xE9\x96\x80", "B+",
     "https://certificates.example.org/verify/KX-2026-0005"},
};

// Each test gets its own temporary folder. Its runtime subfolder is the program's XDG_RUNTIME_DIR
// and TMPDIR, so runs never share state with each other or with the user's session.
class DataBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Cli())) << Cli() << " is built with the tests";
    fs::create_directories(dir_ / "runtime");
    // Replacing the permissions sets exactly owner read, write and execute, whatever the umask
    // left on the new folder.
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  // The program with a quiet, known environment; `fixed` stops its clock and fixes the
  // document identifier, so that two runs give the same bytes.
  CommandResult Run(const std::string& program, std::vector<std::string> args, bool fixed = false) {
    // An empty LC_ALL leaves LANG to decide the locale, and TZ=UTC fixes the time zone, so printed
    // text does not depend on the machine running the test.
    std::vector<std::string> argv = {"env", "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                                     "TMPDIR=" + (dir_ / "runtime").string(), "LC_ALL=", "LANG=en_US.UTF-8", "TZ=UTC"};
    if (fixed) {
      // The preloaded shim is a library path fixed at build time, and KX_FIXED_TIME is the clock
      // value it reports.
      argv.push_back(std::string("LD_PRELOAD=") + KX_FIXED_CLOCK_SHIM);
      argv.push_back(std::string("KX_FIXED_TIME=") + kFixedTime);
      // The preloaded clock comes before the sanitizer's runtime in a sanitizer build.
      const char* asan = std::getenv("ASAN_OPTIONS");
      // Existing sanitizer options are kept and the new one is appended after a colon. For
      // example, "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0", and with none
      // set only the new option is passed.
      argv.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                     "verify_asan_link_order=0");
    }
    argv.push_back(program);
    // The arguments were taken by value, so they are moved into argv rather than copied.
    for (std::string& arg : args) argv.push_back(std::move(arg));
    return RunCommand(argv);
  }

  CommandResult Batch(const fs::path& data, const fs::path& templ, const fs::path& out,
                      std::vector<std::string> extra = {}, bool fixed = false) {
    // The output folder is made first because the program reports a missing output folder as an
    // error.
    fs::create_directories(out);
    std::vector<std::string> args = {kToken, "--data", data.string(), "--template", templ.string(),
                                     "--output-dir", out.string()};
    // The extra options come after the fixed ones, so a test can add a file name pattern, a job
    // count, a shard or security options.
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(Cli(), args, fixed);
  }

  // The text is extracted as UTF-8 so that non-ASCII names compare byte for byte. A failing
  // extraction is recorded with EXPECT rather than ASSERT, so the caller goes on checking with
  // whatever was printed.
  std::string Text(const fs::path& pdf) {
    const auto r = RunCommand({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.out;
  }

  TempDir dir_;
};

TEST_F(DataBatchTest, TheCourseExampleWritesEveryRowsValues) {
  KX_REQUIRE_PROGRAM("pdftotext");
  KX_REQUIRE_PROGRAM("qpdf");
  KX_REQUIRE_PROGRAM("pdftoppm");
  KX_REQUIRE_PROGRAM("zbarimg");
  // The pattern takes column values. For the first row, "{{serial}} {{name}}.pdf" gives
  // "KX-2026-0001 ADA LOVELACE.pdf", which is the name built again below.
  const auto r = Batch(Examples() / "course.csv", Examples() / "course.json", dir_ / "out",
                       {"--file-name", "{{serial}} {{name}}.pdf", "--jobs", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("5 certificates written"));
  // The third row's course spans two lines of the file: the rows after it say so.
  EXPECT_THAT(r.out, HasSubstr("line 6: \"" + kExampleRows[3].name + "\""));
  std::set<std::string> expected;
  for (const Row& row : kExampleRows) expected.insert(row.serial + " " + row.name + ".pdf");
  // The listing must equal the five names exactly, so any temporary or extra file left in the
  // folder fails the test.
  ASSERT_EQ(Listing(dir_ / "out"), expected);
  for (const Row& row : kExampleRows) {
    SCOPED_TRACE(row.serial);
    const fs::path pdf = dir_ / "out" / (row.serial + " " + row.name + ".pdf");
    const std::string text = Text(pdf);
    for (const std::string& value : {row.name, row.grade, row.serial, row.url, std::string("Granted: December 17, 2026")}) {
      EXPECT_THAT(text, HasSubstr(value));
    }
    // A line break in a field is a line break on the certificate.
    const std::string course_line = row.course.substr(0, row.course.find('\n'));
    EXPECT_THAT(text, HasSubstr("has completed the course " + course_line));
    // No placeholder may survive unreplaced anywhere in the text.
    EXPECT_THAT(text, Not(HasSubstr("{{")));
    // The row's link, as the link annotation's target.
    EXPECT_THAT(ReadFile(pdf), HasSubstr("/URI (" + row.url + ")"));
    const auto check = RunCommand({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    // The QR code on the page, as a phone would read it.
    const fs::path page = dir_ / ("page-" + row.serial);
    // The page is rendered at 150 dpi. With -singlefile the picture is written to the given path
    // plus ".png", with no page number, which is the name the scan reads.
    ASSERT_EQ(RunCommand({"pdftoppm", "-r", "150", "-png", "-singlefile", pdf.string(), page.string()}).exit_code, 0);
    // The picture path reaches sh as $0, and stderr is dropped, so the output holds only the
    // decoded payload and its trailing newline.
    const auto scan = RunCommand({"sh", "-c", "zbarimg -q --raw \"$0\" 2>/dev/null", page.string() + ".png"});
    EXPECT_EQ(scan.out, row.url + "\n");
  }
}

TEST_F(DataBatchTest, JobsAndShardsWriteTheFilesOfOneRun) {
  const std::vector<std::string> pattern = {"--file-name", "{{serial}}.pdf"};
  // Puts the file name pattern in front of each call's own options.
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), pattern.begin(), pattern.end());
    return more;
  };
  const fs::path data = Examples() / "course.csv", templ = Examples() / "course.json";
  // Every run uses the fixed clock and document identifier. Without them, the byte comparisons
  // below would differ even when the content was the same.
  auto r = Batch(data, templ, dir_ / "one", with({"--jobs", "1"}), true);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  r = Batch(data, templ, dir_ / "two", with({"--jobs", "2"}), true);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Both shards write into one folder. Together they must give the same five files as a single
  // run, so each row has to land in exactly one shard.
  for (const char* shard : {"0/2", "1/2"}) {
    r = Batch(data, templ, dir_ / "shards", with({"--jobs", "2", "--shard", shard}), true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }
  const std::set<std::string> files = Listing(dir_ / "one");
  // Five files, one for each row of the example.
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(Listing(dir_ / "two"), files);
  EXPECT_EQ(Listing(dir_ / "shards"), files);
  for (const std::string& file : files) {
    const std::string bytes = ReadFile(dir_ / "one" / file);
    EXPECT_EQ(ReadFile(dir_ / "two" / file), bytes) << file;
    EXPECT_EQ(ReadFile(dir_ / "shards" / file), bytes) << file;
  }
}

// The example template filled by hand with one row's values, as report-pdf reads it.
std::string FilledTemplate(const std::map<std::string, std::string>& values) {
  // Returns the example template with its placeholders replaced by hand, so that report-pdf can
  // export the same filled report for comparison.
  nlohmann::json report = nlohmann::json::parse(ReadFile(Examples() / "course.json"));
  auto fill = [&](std::string text) {
    for (const auto& [key, value] : values) {
      // The loop repeats until no occurrence is left, so a placeholder used twice is replaced both
      // times. The length replaced counts two braces on each side; for example, "{{grade}}" is 5 +
      // 4 = 9 characters.
      for (std::size_t at; (at = text.find("{{" + key + "}}")) != std::string::npos;) {
        text.replace(at, key.size() + 4, value);
      }
    }
    return text;
  };
  // Only the objects of the first page are filled.
  for (auto& object : report["pages"][0]["objects"]) {
    if (object.contains("url")) object["url"] = fill(object["url"].get<std::string>());
    if (!object.contains("text")) continue;
    // A text is either one string or an array of lines, and each line is filled on its own.
    if (object["text"].is_array()) {
      for (auto& line : object["text"]) line = fill(line.get<std::string>());
    } else {
      object["text"] = fill(object["text"].get<std::string>());
    }
    // The name and date views get their text outright: the bare name, and "Granted: " followed by
    // the date. Whatever the template held for them is replaced.
    if (object["name"] == "NameMemo") object["text"] = values.at("name");
    if (object["name"] == "DateMemo") object["text"] = "Granted: " + values.at("date");
  }
  // The dump is indented with two spaces. Only the exported PDFs are compared, not this JSON.
  return report.dump(2);
}

TEST_F(DataBatchTest, ATemplateExportIsByteIdenticalToReportPdfOnTheFilledReport) {
  // Every setting the two programs start from differently, given alike to both.
  const std::vector<std::string> options = {
      "--title", "Course certificate", "--author", "Registrar", "--subject", "Completion", "--keywords", "course",
      "--creator", "Registrar", "--producer", "Kestrolux", "--compress", "--embed-fonts", "--print-optimized",
      "--no-background", "--no-outline", "--no-html-tags", "--no-hide-toolbar", "--no-hide-menubar",
      "--no-hide-window-ui", "--no-fit-window", "--center-window", "--print-scaling"};
  // Doubled quotes inside a quoted field stand for one quote, so the course reads: Compilers,
  // "Part I". The date is quoted because it holds a comma.
  WriteFile(dir_ / "row.csv",
            "name,course,grade,serial,url,date\n"
            "Grace Hopper,\"Compilers, \"\"Part I\"\"\",A+,KX-7,https://e.org/v/KX-7,\"May 04, 2026\"\n");
  std::vector<std::string> cli_options = options;
  cli_options.insert(cli_options.end(), {"--file-name", "{{serial}}.pdf", "--jobs", "1"});
  // This is a fixed run, so the clock and identifier match the report-pdf run below.
  const auto r = Batch(dir_ / "row.csv", Examples() / "course.json", dir_ / "out", cli_options, true);
  ASSERT_EQ(r.exit_code, 0) << r.out;

  fs::create_directories(dir_ / "filled");
  // The background picture is copied next to the filled template, because pictures are looked up
  // beside the template file.
  fs::copy_file(Examples() / "course-background.jpg", dir_ / "filled" / "course-background.jpg");
  WriteFile(dir_ / "filled" / "course.json",
            FilledTemplate({{"name", "GRACE HOPPER"},
                            {"course", "Compilers, \"Part I\""},
                            {"grade", "A+"},
                            {"serial", "KX-7"},
                            {"url", "https://e.org/v/KX-7"},
                            {"date", "May 04, 2026"}}));
  std::vector<std::string> report_args = {(dir_ / "filled" / "course.json").string(), "-o",
                                          (dir_ / "report.pdf").string()};
  report_args.insert(report_args.end(), options.begin(), options.end());
  const auto report = Run(ReportPdf(), report_args, true);
  ASSERT_EQ(report.exit_code, 0) << report.out;

  const std::string ours = ReadFile(dir_ / "out" / "KX-7.pdf");
  EXPECT_THAT(ours, HasSubstr("/URI (https://e.org/v/KX-7)"));
  // The bytes are compared with EXPECT_TRUE, so a failure prints one short message instead of two
  // whole PDFs.
  EXPECT_TRUE(ours == ReadFile(dir_ / "report.pdf")) << "the two documents differ";
}

TEST_F(DataBatchTest, ResumeAndLogWorkByRow) {
  const fs::path data = Examples() / "course.csv", templ = Examples() / "course.json";
  // The log holds one JSON record per line, each with a status and the line of the data file where
  // its row starts.
  auto r = Batch(data, templ, dir_ / "out", {"--log", (dir_ / "first.log").string(), "--jobs", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::vector<int> lines;
  std::istringstream log(ReadFile(dir_ / "first.log"));
  for (std::string line; std::getline(log, line);) {
    const auto record = nlohmann::json::parse(line);
    EXPECT_EQ(record["status"], "written") << line;
    lines.push_back(record["line"].get<int>());
  }
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 6, 7}));

  // The third row's certificate under its default file name is removed, so exactly one certificate
  // is missing.
  fs::remove(dir_ / "out" / ("Kestrolux Certificate - " + kExampleRows[2].name + ".pdf"));
  // Skipping existing files writes only the removed one and leaves the other four as they were.
  r = Batch(data, templ, dir_ / "out", {"--skip-existing", "--jobs", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("1 certificate written"));
  EXPECT_THAT(r.out, HasSubstr("4 already there and left alone"));
  // Overwriting writes all five again, with no duplicates added to the folder.
  r = Batch(data, templ, dir_ / "out", {"--overwrite", "--jobs", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("5 certificates written"));
  EXPECT_EQ(Listing(dir_ / "out").size(), 5u);
}

TEST_F(DataBatchTest, EveryRowIsSignedAndProtected) {
  KX_REQUIRE_PROGRAM("pdfsig");
  KX_REQUIRE_PROGRAM("openssl");
  const fs::path ids = dir_ / "ids";
  fs::create_directories(ids);
  // The fixture script writes the signing identity, its password file and an NSS database into
  // ids.
  const auto made = RunCommand({"bash", kx::test::Fixture("security/make_identities.sh").string(), ids.string()});
  ASSERT_EQ(made.exit_code, 0) << made.out;
  WriteFile(dir_ / "owner.txt", "owner secret\n");
  // The pattern has no extension, yet the files are read back as serial plus ".pdf", so the
  // program adds the extension.
  const auto r = Batch(Examples() / "course.csv", Examples() / "course.json", dir_ / "out",
                       {"--file-name", "{{serial}}", "--jobs", "2", "--sign", (ids / "ec.p12").string(),
                        "--sign-password-file", (ids / "password.txt").string(), "--owner-password-file",
                        (dir_ / "owner.txt").string(), "--encryption", "aes-256", "--permissions", "print"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  for (const Row& row : kExampleRows) {
    SCOPED_TRACE(row.serial);
    const fs::path pdf = dir_ / "out" / (row.serial + ".pdf");
    // The "sql:" prefix selects the SQLite form of the NSS database the fixture script made.
    const auto sig = RunCommand({"pdfsig", "-nssdir", "sql:" + (ids / "nss").string(), pdf.string()});
    EXPECT_THAT(sig.out, HasSubstr("Signature is Valid."));
    EXPECT_THAT(sig.out, HasSubstr("Certificate is Trusted."));
    // Only an owner password is given, so pdftotext still opens the file and finds the serial.
    EXPECT_THAT(Text(pdf), HasSubstr(row.serial));
  }
}

// A Code 128 bar code is painted without Qt, as the built-in certificate's picture is.
TEST_F(DataBatchTest, ACode128BarCodeOfTheRowScans) {
  KX_REQUIRE_PROGRAM("pdftoppm");
  KX_REQUIRE_PROGRAM("zbarimg");
  WriteFile(dir_ / "rows.csv", "name,id\nAda,ID-ADA-1\nBob,ID-BOB-22\n");
  // The template needs a view named NameMemo, since a template that shows the name nowhere is
  // refused. The bar code has no symbology set.
  WriteFile(dir_ / "t.json", R"({"pages": [{"objects": [{"kind": "memo", "name": "NameMemo", "width": 600, "height": 40},
      {"kind": "bar_code", "name": "Id", "top": 100, "width": 400, "height": 80, "text": "{{id}}"}]}]})");
  const auto r = Batch(dir_ / "rows.csv", dir_ / "t.json", dir_ / "out", {"--file-name", "{{id}}", "--jobs", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Each ID is both the file name and the payload the scan must return.
  for (const std::string id : {"ID-ADA-1", "ID-BOB-22"}) {
    const fs::path page = dir_ / id;
    ASSERT_EQ(RunCommand({"pdftoppm", "-r", "150", "-png", "-singlefile", (dir_ / "out" / (id + ".pdf")).string(),
                          page.string()})
                  .exit_code,
              0);
    const auto scan = RunCommand({"sh", "-c", "zbarimg -q --raw \"$0\" 2>/dev/null", page.string() + ".png"});
    EXPECT_EQ(scan.out, id + "\n");
  }
}

TEST_F(DataBatchTest, OneCertificateFromATemplateTakesTheNameAndDate) {
  KX_REQUIRE_PROGRAM("pdftotext");
  // There is no data file here, so only {{name}} and {{date}} have values.
  WriteFile(dir_ / "t.json", R"({"pages": [{"objects": [
      {"kind": "memo", "name": "Greeting", "width": 600, "height": 40, "text": "Well done, {{name}}, on {{date}}"}]}]})");
  auto r = Run(Cli(), {kToken + " ada lovelace", "--template", (dir_ / "t.json").string(), "-o",
                       (dir_ / "one.pdf").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(Text(dir_ / "one.pdf"), HasSubstr("Well done, ADA LOVELACE, on December"));

  WriteFile(dir_ / "t.json", R"({"pages": [{"objects": [
      {"kind": "memo", "name": "NameMemo", "width": 600, "height": 40}, {"kind": "memo", "text": "{{course}}"}]}]})");
  r = Run(Cli(), {kToken + " ada", "--template", (dir_ / "t.json").string(), "-o", (dir_ / "two.pdf").string()});
  // A placeholder without a value ends the run with exit status 1 and writes no file.
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("{{course}} in the text of an unnamed view on page 1 has no value: only {{name}} and "
                               "{{date}} exist without a data file"));
  EXPECT_FALSE(fs::exists(dir_ / "two.pdf"));
}

// One refused batch: its data, an optional template text, extra options, and a part the error
// output must hold.
struct RefusedCase {
  const char* name;
  std::string csv;
  std::string template_text;  // "" for the example's
  std::vector<std::string> options;
  std::string message;
};

const char kNoNameTemplate[] = R"({"pages": [{"objects": [{"kind": "memo", "name": "M", "text": "{{course}}"}]}]})";
const char kMisspeltTemplate[] =
    R"({"pages": [{"objects": [{"kind": "memo", "name": "NameMemo"}, {"kind": "memo", "name": "C", "text": "{{cuorse}}"}]}]})";
const char kMissingPictureTemplate[] =
    R"({"pages": [{"objects": [{"kind": "memo", "name": "NameMemo"}, {"kind": "picture", "picture": {"file": "gone.jpg"}}]}]})";

// Each case must be refused before any row is written.
const std::vector<RefusedCase> kRefused = {
    {"UnknownColumnInATemplate", "name,course\nAda,Art\n", kMisspeltTemplate, {},
     "{{cuorse}} in the text of view 'C' is not a column of the data file"},
    {"UnknownColumnInTheFileName", "name,course,grade,serial,url\nAda,Art,A,1,u\n", "", {"--file-name", "{{nom}}.pdf"},
     "{{nom}} in the file name pattern (--file-name) is not a column"},
    {"UnknownColumnInTheTitle", "name,course,grade,serial,url\nAda,Art,A,1,u\n", "", {"--title", "{{titel}}"},
     "{{titel}} in the document information of --title is not a column"},
    {"WrongFieldCount", "name,course,grade,serial,url\nAda,Art,A,1,u\nBob,Art, Part I,B,2,u\n", "", {},
     "line 3 has 6 fields, the header line has 5 (a field that holds a comma must be in double quotes)"},
    {"QuoteNeverClosed", "name,course,grade,serial,url\nAda,\"Art,A,1,u\nBob,Art,B,2,u\n", "", {},
     "ends inside a quoted field that starts on line 2"},
    {"SharedFileName", "name,course,grade,serial,url\nAda,Art,A,1,u\nBob,Art,B,2,u\nada,Maths,C,3,u\n", "", {},
     "lines 2 and 4 of the data file"},
    {"SharedByThePattern", "name,course,grade,serial,url\nAda,Art,A,1,u\nBob,Art,B,2,u\n", "",
     {"--file-name", "{{course}}.pdf"}, "lines 2 and 3 of the data file"},
    {"NoNameColumn", "Name,course\nAda,Art\n", "", {}, "has no column 'name'"},
    {"QrTextEmpty", "name,course,grade,serial,url\nAda,Art,A,1,u\nBob,Art,B,2,\n", "", {},
     "line 3 of the data file"},
    {"QrTextTooLongForItsVersion", "name,url\nAda,https://e.org/1\nBob," + std::string(200, 'x') + "\n",
     R"({"pages": [{"objects": [{"kind": "memo", "name": "NameMemo"},
        {"kind": "bar_code", "name": "Code", "symbology": "qr", "version": 3, "text": "{{url}}"}]}]})",
     {}, "line 3 of the data file"},
    {"Code128TextItCannotEncode", "name,id\nAda,A-1\nBob,B\xC3\xA9-2\n",
     R"({"pages": [{"objects": [{"kind": "memo", "name": "NameMemo"},
        {"kind": "bar_code", "name": "Id", "width": 300, "height": 60, "text": "{{id}}"}]}]})",
     {}, "the bar code of view \"Id\" cannot be drawn: its text has U+00E9"},
    {"TemplateShowsNoName", "name,course\nAda,Art\n", kNoNameTemplate, {},
     "the template shows the recipient's name nowhere"},
    {"PictureMissingBesideTheTemplate", "name,course\nAda,Art\n", kMissingPictureTemplate, {}, "gone.jpg"},
};

// Combines the fixture's folder and helpers with the table of parameters.
class DataBatchRefusedTest : public DataBatchTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DataBatchRefusedTest, ExitsWithOneBeforeWritingAnything) {
  const RefusedCase& c = GetParam();
  WriteFile(dir_ / "rows.csv", c.csv);
  fs::path templ = Examples() / "course.json";
  if (!c.template_text.empty()) {
    templ = dir_ / "template.json";
    WriteFile(templ, c.template_text);
  }
  fs::create_directories(dir_ / "out");
  // A file already in the output folder must keep its name and bytes through the refused run.
  WriteFile(dir_ / "out" / "kept.pdf", "%PDF- the user's own");
  std::vector<std::string> options = c.options;
  // Every case runs with two jobs, so the refusal must come before any row is handed out.
  options.insert(options.end(), {"--jobs", "2"});
  const auto r = Batch(dir_ / "rows.csv", templ, dir_ / "out", options);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Error: "));
  EXPECT_THAT(r.out, HasSubstr(c.message));
  // The test takes "->" in the output as the sign that a certificate was reported.
  EXPECT_THAT(r.out, Not(HasSubstr("->"))) << "no certificate reported";
  EXPECT_EQ(Listing(dir_ / "out"), std::set<std::string>{"kept.pdf"});
  EXPECT_EQ(ReadFile(dir_ / "out" / "kept.pdf"), "%PDF- the user's own");
}

// CaseName names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, DataBatchRefusedTest, ::testing::ValuesIn(kRefused), kx::test::CaseName());

TEST_F(DataBatchTest, BatchOptionsNeedAFile) {
  // Misused options exit with 2, apart from the 1 used for faulty input. The three cases are: a
  // file name pattern without a data file, a data file without an output folder, and a data file
  // given together with a names file.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kToken + " Ada", "--file-name", "x.pdf"},
        std::vector<std::string>{kToken, "--data", "rows.csv"},
        std::vector<std::string>{kToken, "--data", "rows.csv", "--names", "names.txt", "--output-dir", "."}}) {
    const auto r = Run(Cli(), args);
    EXPECT_EQ(r.exit_code, 2) << r.out;
  }
  // A file name pattern holding a folder separator is refused as a path.
  const auto r = Run(Cli(), {kToken, "--data", "x.csv", "--output-dir", ".", "--file-name", "a/b.pdf"});
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr("a file name, not a path"));
}

}  // namespace
