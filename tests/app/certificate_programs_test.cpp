// Runs the two certificate programs as Kestrolux or a user would, in a private runtime,
// temporary and configuration folder, and reads what they wrote with qpdf and pdftotext.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <filesystem>
#include <string>
#include <vector>

#include "app/certificate_pdf/certificate_pdf_writer.h"
#include "app/launch/launch_token.h"
#include "certificate/certificate_template.h"
#include "platform/text_conversion.h"
#include "tests/support/qt_grant_line.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using kx::test::CommandResult;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

// The token this build was made with; read, never printed.
const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

// Both paths point into the build's binary directory, and SetUp refuses to run a test unless both
// programs exist there.
std::string Gui() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate"; }
std::string Cli() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }

// The expected grant line comes from a QLocale built from the given name, so each test compares
// the program's month naming with Qt's own reading of that locale.
std::string TodayGrantLine(const char* locale_name) {
  return kx::test::QtGrantLineToday(QLocale(QString::fromLatin1(locale_name)));
}

// Each test gets a fresh TempDir holding runtime, config and out folders, and Run points both
// programs at them, so no test reads or writes the user's real configuration, temporary or runtime
// folders.
class CertificateProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs a program that
    // was not built.
    ASSERT_TRUE(fs::exists(Gui()) && fs::exists(Cli())) << "the programs are built with the tests";
    fs::create_directories(dir_ / "runtime");
    // XDG_RUNTIME_DIR is meant to be owned by the user with mode 0700, so the folder's permissions
    // are replaced with owner-only ones before any program sees it.
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "out");
  }

  // env: extra VAR=value settings on top of the private folders.
  CommandResult Run(const std::string& program, std::vector<std::string> args, std::vector<std::string> env = {}) {
    // LC_ALL is set empty so that LANG alone decides the locale unless a test's extra settings say
    // otherwise; TMPDIR shares the private runtime folder.
    std::vector<std::string> argv = {"env",
                                     "QT_QPA_PLATFORM=offscreen",
                                     "KX_AUTO_CLOSE_MESSAGES=1",
                                     "KX_OPEN_COMMAND=true",
                                     "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                                     "TMPDIR=" + (dir_ / "runtime").string(),
                                     "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                     "LC_ALL=",
                                     "LANG=en_US.UTF-8"};
    // The extra settings go after the defaults because env applies its assignments in order, so a
    // later LANG or LC_ALL wins over the one above.
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
  }


  // pdftotext writes the extracted text to standard output ("-") in UTF-8. A failing run is
  // recorded without stopping the test, and whatever it printed is still returned.
  std::string PdfText(const fs::path& pdf) {
    const auto r = RunCommand({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.out;
  }

  // qpdf --check exits with 0 only when it finds neither errors nor warnings, so a file that draws
  // warnings fails here too.
  void ExpectQpdfAccepts(const fs::path& pdf) {
    const auto r = RunCommand({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(r.exit_code, 0) << pdf << "\n" << r.out;
  }

  TempDir dir_;
};

// Every argument set below is refused by the window program: a wrong token, the token with no
// name, no argument at all, token and name split into two arguments, and Qt's own options placed
// before the launch argument.
TEST_F(CertificateProgramsTest, WindowProgramWithAWrongTokenShowsTheMessageAndEndsWithZero) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"wrongtoken123456 John"}, std::vector<std::string>{kToken},
        std::vector<std::string>{}, std::vector<std::string>{kToken, "John"},
        // Options Qt takes for itself come first here: the first argument is not the launch argument.
        std::vector<std::string>{"-reverse", std::string(kToken) + " John"},
        std::vector<std::string>{"-style", "Fusion", std::string(kToken) + " John"},
        std::vector<std::string>{"-platform", "offscreen", std::string(kToken) + " John"}}) {
    const auto r = Run(Gui(), args);
    // The refusal is shown as a message and the program still ends with status 0.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("message box [Print Certificate]: You cannot run this program directly."))
        << (args.empty() ? "(no argument)" : args[0]) << "\n"
        << r.out;
    // The token must not appear in anything the program prints, even when it was given correctly
    // but in the wrong form.
    EXPECT_THAT(r.out, Not(HasSubstr(kToken))) << "the token is never printed";
  }
}

TEST_F(CertificateProgramsTest, WritesACertificateWithTheNameAndTodaysDate) {
  KX_REQUIRE_PROGRAM("qpdf");
  KX_REQUIRE_PROGRAM("pdftotext");
  const fs::path out = dir_ / "out" / "one.pdf";
  // The token and the name travel in one argument, separated by a space; the lower-case name is
  // expected back in capitals.
  const auto r = Run(Cli(), {kToken + " john smith", "-o", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_TRUE(fs::exists(out)) << r.out;
  ExpectQpdfAccepts(out);
  const std::string text = PdfText(out);
  EXPECT_THAT(text, HasSubstr("JOHN SMITH"));
  // With no extra settings the fixture's LANG=en_US.UTF-8 is in force, so the US English line is
  // expected.
  EXPECT_THAT(text, HasSubstr(TodayGrantLine("en_US")));
}

TEST_F(CertificateProgramsTest, TheMonthNameFollowsTheRegionalSettings) {
  KX_REQUIRE_PROGRAM("pdftotext");
  const fs::path out = dir_ / "out" / "de.pdf";
  // LANG and LC_ALL are both overridden to German; the month name must follow them while the
  // "Granted: " prefix stays as it is.
  const auto r = Run(Cli(), {kToken + " jürgen", "-o", out.string()}, {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string text = PdfText(out);
  EXPECT_THAT(text, HasSubstr(TodayGrantLine("de_DE")));
  EXPECT_THAT(text, HasSubstr("Granted: ")) << "the prefix is not translated";
}

// LC_TIME alone names the month (LANG stays en_US), with Qt's reading of the name.
struct TimeSetting {
  // Passed verbatim as LC_TIME, including a name with an @ modifier and an unknown locale whose
  // expected reading is Qt's C locale.
  const char* lc_time;
  const char* qt_locale;  // the name QLocale is given for the expected line
};

// Deriving from the fixture gives every parameter its own private folders and the same Run helper.
class CertificateMonthNameTest : public CertificateProgramsTest, public ::testing::WithParamInterface<TimeSetting> {};

TEST_P(CertificateMonthNameTest, TheCommandLineNamesTheMonthAsQtDoes) {
  KX_REQUIRE_PROGRAM("pdftotext");
  const fs::path out = dir_ / "out" / "month.pdf";
  // Only LC_TIME is added; LC_ALL stays empty and LANG stays en_US, so only the time category
  // differs from the default.
  const auto r = Run(Cli(), {kToken + " Ada", "-o", out.string()}, {std::string("LC_TIME=") + GetParam().lc_time});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(PdfText(out), HasSubstr(TodayGrantLine(GetParam().qt_locale))) << GetParam().lc_time;
}

// The last two settings, C.UTF-8 and the unknown xx_XX, both expect the line Qt writes for its C
// locale.
INSTANTIATE_TEST_SUITE_P(Settings, CertificateMonthNameTest,
                         ::testing::Values(TimeSetting{"de_DE.UTF-8", "de_DE"}, TimeSetting{"fr_FR.UTF-8", "fr_FR"},
                                           TimeSetting{"ru_RU.UTF-8", "ru_RU"}, TimeSetting{"sr_RS@latin", "sr_RS"},
                                           TimeSetting{"ja_JP.UTF-8", "ja_JP"}, TimeSetting{"C.UTF-8", "C"},
                                           TimeSetting{"xx_XX", "C"}));

TEST_F(CertificateProgramsTest, DefaultOutputIsTheTimeStampedNameInTheCurrentFolder) {
  const fs::path folder = dir_ / "out";
  const fs::path before = fs::current_path();
  // The child inherits the test process's working folder, so the folder is changed around the run.
  // It is restored before the first ASSERT so that a failure cannot leave the test process in the
  // out folder.
  fs::current_path(folder);
  const auto r = Run(Cli(), {kToken + " Ada"});
  fs::current_path(before);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Exactly one entry means the program wrote only the certificate and nothing beside it.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_THAT(names[0], StartsWith("Kestrolux Certificate - "));
  EXPECT_THAT(names[0], EndsWith(".pdf"));
  // The stamp's digits change with the clock, so only the length is compared with a sample name
  // stamped in the same shape.
  EXPECT_EQ(names[0].size(), std::string("Kestrolux Certificate - 01.18.2017 14.05.09.pdf").size()) << names[0];
}

TEST_F(CertificateProgramsTest, StoredSettingsAreTheDefaults) {
  KX_REQUIRE_PROGRAM("qpdf");
  KX_REQUIRE_PROGRAM("pdfinfo");
  const fs::path out = dir_ / "out" / "info.pdf";
  ASSERT_EQ(Run(Cli(), {kToken + " Ada", "-o", out.string()}).exit_code, 0);
  // Document information of PDFExport1.
  const auto info = RunCommand({"pdfinfo", out.string()});
  // pdfinfo pads each label to a fixed column; the padding and the trailing newline are part of
  // the match, so a value with extra text after it fails.
  for (const char* line : {"Title:           Kestrolux Certificate\n", "Subject:         Kestrolux Certificate\n",
                           "Author:          Kestrolux\n", "Creator:         Kestrolux\n",
                           "Producer:        Kestrolux\n"}) {
    EXPECT_THAT(info.out, HasSubstr(line)) << line << info.out;
  }
  // Viewer preferences and embedded fonts, read from an uncompressed copy.
  const auto Expanded = [&](const fs::path& pdf) {
    // The --qdf mode with object streams disabled rewrites every object uncompressed, so
    // dictionary keys such as /FontFile2 become plain substrings. The copy is written beside the
    // input with .qdf appended.
    const fs::path qdf = pdf.string() + ".qdf";
    const auto r = RunCommand({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), qdf.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return ReadFile(qdf);
  };
  const std::string expanded = Expanded(out);
  // The stored defaults ask the viewer to show the document title and centre its window, embed
  // TrueType font programs (/FontFile2), and open with no side panel.
  for (const char* part : {"/DisplayDocTitle true", "/CenterWindow true", "/FontFile2", "/PageMode /UseNone"}) {
    EXPECT_THAT(expanded, HasSubstr(part)) << part;
  }
  EXPECT_THAT(expanded, Not(HasSubstr("/PrintScaling"))) << "print scaling is stored on";
  EXPECT_THAT(expanded, Not(HasSubstr("/Outlines"))) << "the report's outline panel is hidden";
  EXPECT_THAT(expanded, Not(HasSubstr("/Encrypt"))) << "no passwords are stored";
  // --no-embed-fonts turns the stored embedding off.
  const fs::path plain = dir_ / "out" / "plain.pdf";
  // The same name is written a second time with the switch; the only expected difference is that
  // no embedded font program remains.
  ASSERT_EQ(Run(Cli(), {kToken + " Ada", "-o", plain.string(), "--no-embed-fonts"}).exit_code, 0);
  EXPECT_THAT(Expanded(plain), Not(HasSubstr("/FontFile2")));
}

// Three refused forms: a wrong token of the same shape followed by a name, the correct token with
// no name, and a single word. Each must exit with 1 without printing the token.
TEST_F(CertificateProgramsTest, AWrongTokenFailsWithExitOne) {
  const fs::path out = dir_ / "out" / "never.pdf";
  for (const std::string& argument : {std::string("K7Q2M9X4W1R8T5Z3 John"), kToken, std::string("nonsense")}) {
    const auto r = Run(Cli(), {argument, "-o", out.string()});
    EXPECT_EQ(r.exit_code, 1) << argument << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr("launch argument was not accepted"));
    EXPECT_THAT(r.out, Not(HasSubstr(kToken))) << "the token is never printed";
  }
  // Checked once after all three runs: none of them created the output file.
  EXPECT_FALSE(fs::exists(out));
}

// XDG_CONFIG_HOME points at the private config folder, so the certificate.ini written here is the
// one the program reads.
TEST_F(CertificateProgramsTest, TheConfiguredTokenReplacesTheBuiltInOne) {
  fs::create_directories(dir_ / "config" / "Kestrolux");
  WriteFile(dir_ / "config" / "Kestrolux" / "certificate.ini", "[General]\nlaunch_token=abcdefgh12345678\n");
  const fs::path out = dir_ / "out" / "configured.pdf";
  // Once a token is configured, the built-in token is refused with exit status 1, and only the
  // configured one is accepted.
  EXPECT_EQ(Run(Cli(), {kToken + " Ada", "-o", out.string()}).exit_code, 1);
  const auto r = Run(Cli(), {"abcdefgh12345678 Ada", "-o", out.string()});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(CertificateProgramsTest, BatchWritesOneCertificatePerName) {
  KX_REQUIRE_PROGRAM("qpdf");
  std::string names;
  for (int i = 1; i <= 200; ++i) names += "person number " + std::to_string(i) + "\n";
  WriteFile(dir_ / "names.txt", names);
  // In batch form the token stands alone as the first argument, and the names come from the file
  // given to --names.
  const auto r = Run(Cli(), {kToken, "--names", (dir_ / "names.txt").string(), "--output-dir", (dir_ / "out").string()});
  // Only the first 2000 characters of the output are shown on failure, since 200 names produce a
  // long report.
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(0, 2000);
  EXPECT_THAT(r.out, HasSubstr("200 certificates written to")) << r.out.substr(r.out.size() - 300);
  int count = 0;
  // Every entry is counted, so any extra file in the folder, such as a leftover temporary one,
  // breaks the count of 200.
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    ++count;
    (void)entry;
  }
  EXPECT_EQ(count, 200);
  for (const int i : {1, 77, 200}) {
    // Names are put in capitals in the file names; the first, a middle and the last line are
    // sampled.
    const fs::path file = dir_ / "out" / ("Kestrolux Certificate - PERSON NUMBER " + std::to_string(i) + ".pdf");
    ASSERT_TRUE(fs::exists(file)) << file;
    ExpectQpdfAccepts(file);
  }
  // The output is captured rather than shown on a terminal, so no carriage return may appear in
  // it.
  EXPECT_THAT(r.out, Not(HasSubstr("\r"))) << "no progress bar when standard error is not a terminal";
}

TEST_F(CertificateProgramsTest, BatchReportsEveryKindOfLine) {
  KX_REQUIRE_PROGRAM("pdftotext");
  // 300 characters, longer than the 200 kept in a file name.
  const std::string long_name(300, 'x');
  WriteFile(dir_ / "names.txt",
            "\xEF\xBB\xBF"
            "alice\r\n"
            "\n"
            "   \n" +
                long_name + "\n" +
                "שרה כהן\n"
                "a/b:c?\n"
                "alice\n");
  const auto r = Run(Cli(), {kToken, "--names", (dir_ / "names.txt").string(), "--output-dir", (dir_ / "out").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("line 1: \"ALICE\" -> Kestrolux Certificate - ALICE.pdf"));
  EXPECT_THAT(r.out, HasSubstr("line 2: empty, skipped"));
  EXPECT_THAT(r.out, HasSubstr("line 3: empty, skipped"));
  // The reported name keeps all 300 characters while the file name is cut to 200.
  EXPECT_THAT(r.out, HasSubstr("line 4: \"" + std::string(300, 'X') + "\" -> Kestrolux Certificate - " +
                               std::string(200, 'X') + ".pdf (name shortened in the file name)"));
  EXPECT_THAT(r.out, HasSubstr("line 5: \"שרה כהן\" -> Kestrolux Certificate - שרה כהן.pdf"));
  // Each of '/', ':' and '?' becomes '_' in the file name, while the name printed on the
  // certificate keeps them.
  EXPECT_THAT(r.out, HasSubstr("line 6: \"A/B:C?\" -> Kestrolux Certificate - A_B_C_.pdf"));
  // A second certificate for the same name gets " (2)" rather than overwriting the first.
  EXPECT_THAT(r.out, HasSubstr("line 7: \"ALICE\" -> Kestrolux Certificate - ALICE (2).pdf"));
  EXPECT_THAT(r.out, HasSubstr("5 certificates written to"));
  // Two of the seven lines are counted as empty, the spaces-only line among them, which leaves
  // five certificates.
  EXPECT_THAT(r.out, HasSubstr("2 empty lines skipped, 0 failed."));
  // pdftotext reading the Hebrew back shows that the right-to-left text is written as extractable
  // text.
  const std::string hebrew = PdfText(dir_ / "out" / "Kestrolux Certificate - שרה כהן.pdf");
  EXPECT_THAT(hebrew, HasSubstr("כהן"));
}

TEST_F(CertificateProgramsTest, BatchNeedsAnExistingFolderAndTheToken) {
  WriteFile(dir_ / "names.txt", "alice\n");
  const auto missing =
      Run(Cli(), {kToken, "--names", (dir_ / "names.txt").string(), "--output-dir", (dir_ / "nowhere").string()});
  EXPECT_EQ(missing.exit_code, 1) << missing.out;
  EXPECT_THAT(missing.out, HasSubstr("does not exist"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  const auto wrong =
      Run(Cli(), {"wrongtoken123456", "--names", (dir_ / "names.txt").string(), "--output-dir", (dir_ / "out").string()});
  EXPECT_EQ(wrong.exit_code, 1) << wrong.out;
  // A wrong token stops the batch before anything is written into the existing output folder.
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));

  // A names file that is absent is reported as unreadable, with exit status 1.
  const auto no_names = Run(Cli(), {kToken, "--names", (dir_ / "absent.txt").string(), "--output-dir", (dir_ / "out").string()});
  EXPECT_EQ(no_names.exit_code, 1) << no_names.out;
  EXPECT_THAT(no_names.out, HasSubstr("cannot be read"));
}

TEST_F(CertificateProgramsTest, HelpDocumentsBothForms) {
  const auto r = Run(Cli(), {"--help"});
  EXPECT_EQ(r.exit_code, 0);
  for (const char* part : {"TOKEN NAME", "--names", "--output-dir", "--embed-fonts", "--open", "Exit status"}) {
    EXPECT_THAT(r.out, HasSubstr(part)) << part;
  }
}

// A file that cannot be created goes through the engine's error report in both programs:
// its header, a line break, the reason naming the file; exit status 1, nothing written.
TEST_F(CertificateProgramsTest, CreationErrorsCarryTheEngineHeader) {
  // report-pdf is the other program that uses the same engine; it runs on a JSON fixture of the
  // tests.
  const std::string report_pdf = std::string(KX_BINARY_DIR) + "/app/report-pdf";
  ASSERT_TRUE(fs::exists(report_pdf)) << report_pdf << " is built with the tests";
  // The parent folder does not exist, so creating the output file must fail in both programs.
  const fs::path out = dir_ / "no such folder" / "out.pdf";
  const std::string sample = kx::test::Fixture("report/vector_sample.json").string();
  // Both programs run while the array is built, before any check, each with the same impossible
  // output path.
  const struct {
    const char* program;
    CommandResult result;
  } runs[] = {{"kestrolux-certificate-pdf", Run(Cli(), {kToken + " Ada", "-o", out.string()})},
              {"report-pdf", Run(report_pdf, {sample, "-o", out.string()})}};
  for (const auto& run : runs) {
    EXPECT_EQ(run.result.exit_code, 1) << run.program << "\n" << run.result.out;
    EXPECT_THAT(run.result.out, HasSubstr("Error: The following error(s) have occured:\n"))
        << run.program << "\n" << run.result.out;
    EXPECT_THAT(run.result.out, HasSubstr("no such folder")) << run.program << "\n" << run.result.out;
    // The parent folder is still absent afterwards: neither program creates missing folders on the
    // way to its output.
    EXPECT_FALSE(fs::exists(out.parent_path())) << run.program;
  }
}

// --help states the defaults in force: those the certificate program starts from, and for
// report-pdf the export component's own but for the fonts, which it embeds.
TEST_F(CertificateProgramsTest, HelpShowsTheDefaultsReallyInForce) {
  const std::string report_pdf = std::string(KX_BINARY_DIR) + "/app/report-pdf";
  ASSERT_TRUE(fs::exists(report_pdf)) << report_pdf << " is built with the tests";
  kx::test::EnsureQApplication();
  auto template_ = kx::certificate::LoadCertificateTemplate();
  // The certificate program's defaults are computed from the loaded template the same way the
  // program starts from them.
  const kx::pdf::PdfExportSettings certificate = kx::app::CertificatePdfWriter::DialogStartSettings(*template_.report);
  // The export component's own defaults, except for font embedding, which report-pdf turns on.
  kx::pdf::PdfExportSettings component;
  component.embedded_fonts = true;
  const struct {
    const char* help;
    // A pointer to a bool member lets one loop read the same switch from both settings objects.
    bool kx::pdf::PdfExportSettings::*field;
  } switches[] = {
      {"Compress page contents", &kx::pdf::PdfExportSettings::compressed},
      {"Embed font subsets", &kx::pdf::PdfExportSettings::embedded_fonts},
      {"Render pictures for print", &kx::pdf::PdfExportSettings::print_optimized},
      {"Draw the page background", &kx::pdf::PdfExportSettings::background},
      {"Write the report's outline", &kx::pdf::PdfExportSettings::outline},
      {"Honour HTML tags in texts that allow them", &kx::pdf::PdfExportSettings::html_tags},
      {"Ask the viewer to hide its tool bar", &kx::pdf::PdfExportSettings::hide_toolbar},
      {"Ask the viewer to centre its window", &kx::pdf::PdfExportSettings::center_window},
      {"Let the viewer's print dialog scale pages", &kx::pdf::PdfExportSettings::print_scaling},
  };
  const auto cli_help = Run(Cli(), {"--help"});
  const auto report_help = Run(report_pdf, {"--help"});
  ASSERT_EQ(cli_help.exit_code, 0);
  ASSERT_EQ(report_help.exit_code, 0);
  // The two that were documented wrongly for the certificate program.
  EXPECT_TRUE(certificate.embedded_fonts && certificate.print_optimized);
  for (const auto& s : switches) {
    // For "on" the match stops after "on" so that either program's continuation is accepted; for
    // "off" the closing parenthesis is matched too.
    const auto line = [&](const kx::pdf::PdfExportSettings& settings) {
      // report-pdf's help goes on after "on" to say how not to embed.
      return std::string(s.help) + (settings.*s.field ? " (default: on" : " (default: off)");
    };
    EXPECT_THAT(cli_help.out, HasSubstr(line(certificate))) << line(certificate) << "\n" << cli_help.out;
    EXPECT_THAT(report_help.out, HasSubstr(line(component))) << line(component) << "\n" << report_help.out;
  }
}

}  // namespace
