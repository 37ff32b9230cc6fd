// Runs the two certificate programs as Kestrolux or a user would, in a private runtime,
// temporary and configuration folder, and reads what they wrote with qpdf and pdftotext.

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <filesystem>
#include <string>
#include <vector>

#include "app/certificate_pdf/certificate_pdf_writer.h"
#include "app/launch/launch_token.h"
#include "certificate/certificate_dates.h"
#include "certificate/certificate_template.h"
#include "platform/text_conversion.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kx::test::CommandResult;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

// The token this build was made with; read, never printed.
const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

std::string Gui() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate"; }
std::string Cli() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string TodayGrantLine(const char* locale_name) {
  return kx::certificate::GrantLine(QDate::currentDate(), QLocale(QString::fromLatin1(locale_name))).toStdString();
}

class CertificateProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Gui()) || !fs::exists(Cli())) GTEST_SKIP() << "build kestrolux-certificate(-pdf) first";
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "out");
  }

  // env: extra VAR=value settings on top of the private folders.
  CommandResult Run(const std::string& program, std::vector<std::string> args, std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {"env",
                                     "QT_QPA_PLATFORM=offscreen",
                                     "KX_AUTO_CLOSE_MESSAGES=1",
                                     "KX_OPEN_COMMAND=true",
                                     "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                                     "TMPDIR=" + (dir_ / "runtime").string(),
                                     "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                     "LC_ALL=",
                                     "LANG=en_US.UTF-8"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
  }

  void NeedProgram(const std::string& name) {
    if (!kx::test::HaveProgram(name)) GTEST_SKIP() << name << " is not installed";
  }

  std::string PdfText(const fs::path& pdf) {
    const auto r = RunCommand({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.out;
  }

  void ExpectQpdfAccepts(const fs::path& pdf) {
    const auto r = RunCommand({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(r.exit_code, 0) << pdf << "\n" << r.out;
  }

  TempDir dir_;
};

TEST_F(CertificateProgramsTest, WindowProgramWithAWrongTokenShowsTheMessageAndEndsWithZero) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"wrongtoken123456 John"}, std::vector<std::string>{kToken},
        std::vector<std::string>{}, std::vector<std::string>{kToken, "John"},
        // Options Qt takes for itself come first here: the first argument is not the launch argument.
        std::vector<std::string>{"-reverse", std::string(kToken) + " John"},
        std::vector<std::string>{"-style", "Fusion", std::string(kToken) + " John"},
        std::vector<std::string>{"-platform", "offscreen", std::string(kToken) + " John"}}) {
    const auto r = Run(Gui(), args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "message box [Print Certificate]: You cannot run this program directly."))
        << (args.empty() ? "(no argument)" : args[0]) << "\n"
        << r.out;
    EXPECT_FALSE(Contains(r.out, kToken)) << "the token is never printed";
  }
}

TEST_F(CertificateProgramsTest, WritesACertificateWithTheNameAndTodaysDate) {
  NeedProgram("qpdf");
  NeedProgram("pdftotext");
  const fs::path out = dir_ / "out" / "one.pdf";
  const auto r = Run(Cli(), {kToken + " john smith", "-o", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_TRUE(fs::exists(out)) << r.out;
  ExpectQpdfAccepts(out);
  const std::string text = PdfText(out);
  EXPECT_TRUE(Contains(text, "JOHN SMITH")) << text;
  EXPECT_TRUE(Contains(text, TodayGrantLine("en_US"))) << text;
}

TEST_F(CertificateProgramsTest, TheMonthNameFollowsTheRegionalSettings) {
  NeedProgram("pdftotext");
  const fs::path out = dir_ / "out" / "de.pdf";
  const auto r = Run(Cli(), {kToken + " jürgen", "-o", out.string()}, {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string text = PdfText(out);
  EXPECT_TRUE(Contains(text, TodayGrantLine("de_DE"))) << text;
  EXPECT_TRUE(Contains(text, "Granted: ")) << "the prefix is not translated";
}

TEST_F(CertificateProgramsTest, DefaultOutputIsTheTimeStampedNameInTheCurrentFolder) {
  const fs::path folder = dir_ / "out";
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  const auto r = Run(Cli(), {kToken + " Ada"});
  fs::current_path(before);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("Kestrolux Certificate - ")) << names[0];
  EXPECT_TRUE(names[0].ends_with(".pdf")) << names[0];
  EXPECT_EQ(names[0].size(), std::string("Kestrolux Certificate - 01.18.2017 14.05.09.pdf").size()) << names[0];
}

TEST_F(CertificateProgramsTest, StoredSettingsAreTheDefaults) {
  NeedProgram("qpdf");
  NeedProgram("pdfinfo");
  const fs::path out = dir_ / "out" / "info.pdf";
  ASSERT_EQ(Run(Cli(), {kToken + " Ada", "-o", out.string()}).exit_code, 0);
  // Document information of PDFExport1.
  const auto info = RunCommand({"pdfinfo", out.string()});
  for (const char* line : {"Title:           Kestrolux Certificate\n", "Subject:         Kestrolux Certificate\n",
                           "Author:          Kestrolux\n", "Creator:         Kestrolux\n",
                           "Producer:        Kestrolux\n"}) {
    EXPECT_TRUE(Contains(info.out, line)) << line << info.out;
  }
  // Viewer preferences and embedded fonts, read from an uncompressed copy.
  const auto Expanded = [&](const fs::path& pdf) {
    const fs::path qdf = pdf.string() + ".qdf";
    const auto r = RunCommand({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), qdf.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return ReadFile(qdf);
  };
  const std::string expanded = Expanded(out);
  for (const char* part : {"/DisplayDocTitle true", "/CenterWindow true", "/FontFile2", "/PageMode /UseNone"}) {
    EXPECT_TRUE(Contains(expanded, part)) << part;
  }
  EXPECT_FALSE(Contains(expanded, "/PrintScaling")) << "print scaling is stored on";
  EXPECT_FALSE(Contains(expanded, "/Outlines")) << "the report's outline panel is hidden";
  EXPECT_FALSE(Contains(expanded, "/Encrypt")) << "no passwords are stored";
  // --no-embed-fonts turns the stored embedding off.
  const fs::path plain = dir_ / "out" / "plain.pdf";
  ASSERT_EQ(Run(Cli(), {kToken + " Ada", "-o", plain.string(), "--no-embed-fonts"}).exit_code, 0);
  EXPECT_FALSE(Contains(Expanded(plain), "/FontFile2"));
}

TEST_F(CertificateProgramsTest, AWrongTokenFailsWithExitOne) {
  const fs::path out = dir_ / "out" / "never.pdf";
  for (const std::string& argument : {std::string("K7Q2M9X4W1R8T5Z3 John"), kToken, std::string("nonsense")}) {
    const auto r = Run(Cli(), {argument, "-o", out.string()});
    EXPECT_EQ(r.exit_code, 1) << argument << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "launch argument was not accepted")) << r.out;
    EXPECT_FALSE(Contains(r.out, kToken)) << "the token is never printed";
  }
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(CertificateProgramsTest, TheConfiguredTokenReplacesTheBuiltInOne) {
  fs::create_directories(dir_ / "config" / "Kestrolux");
  WriteFile(dir_ / "config" / "Kestrolux" / "certificate.ini", "[General]\nlaunch_token=abcdefgh12345678\n");
  const fs::path out = dir_ / "out" / "configured.pdf";
  EXPECT_EQ(Run(Cli(), {kToken + " Ada", "-o", out.string()}).exit_code, 1);
  const auto r = Run(Cli(), {"abcdefgh12345678 Ada", "-o", out.string()});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(CertificateProgramsTest, BatchWritesOneCertificatePerName) {
  NeedProgram("qpdf");
  std::string names;
  for (int i = 1; i <= 200; ++i) names += "person number " + std::to_string(i) + "\n";
  WriteFile(dir_ / "names.txt", names);
  const auto r = Run(Cli(), {kToken, "--names", (dir_ / "names.txt").string(), "--output-dir", (dir_ / "out").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(0, 2000);
  EXPECT_TRUE(Contains(r.out, "200 certificates written to")) << r.out.substr(r.out.size() - 300);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    ++count;
    (void)entry;
  }
  EXPECT_EQ(count, 200);
  for (const int i : {1, 77, 200}) {
    const fs::path file = dir_ / "out" / ("Kestrolux Certificate - PERSON NUMBER " + std::to_string(i) + ".pdf");
    ASSERT_TRUE(fs::exists(file)) << file;
    ExpectQpdfAccepts(file);
  }
  EXPECT_FALSE(Contains(r.out, "\r")) << "no progress bar when standard error is not a terminal";
}

TEST_F(CertificateProgramsTest, BatchReportsEveryKindOfLine) {
  NeedProgram("pdftotext");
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
  EXPECT_TRUE(Contains(r.out, "line 1: \"ALICE\" -> Kestrolux Certificate - ALICE.pdf")) << r.out;
  EXPECT_TRUE(Contains(r.out, "line 2: empty, skipped")) << r.out;
  EXPECT_TRUE(Contains(r.out, "line 3: empty, skipped")) << r.out;
  EXPECT_TRUE(Contains(r.out, "line 4: \"" + std::string(300, 'X') + "\" -> Kestrolux Certificate - " +
                                  std::string(200, 'X') + ".pdf (name shortened in the file name)"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "line 5: \"שרה כהן\" -> Kestrolux Certificate - שרה כהן.pdf")) << r.out;
  EXPECT_TRUE(Contains(r.out, "line 6: \"A/B:C?\" -> Kestrolux Certificate - A_B_C_.pdf")) << r.out;
  EXPECT_TRUE(Contains(r.out, "line 7: \"ALICE\" -> Kestrolux Certificate - ALICE (2).pdf")) << r.out;
  EXPECT_TRUE(Contains(r.out, "5 certificates written to")) << r.out;
  EXPECT_TRUE(Contains(r.out, "2 empty lines skipped, 0 failed.")) << r.out;
  const std::string hebrew = PdfText(dir_ / "out" / "Kestrolux Certificate - שרה כהן.pdf");
  EXPECT_TRUE(Contains(hebrew, "כהן")) << hebrew;
}

TEST_F(CertificateProgramsTest, BatchNeedsAnExistingFolderAndTheToken) {
  WriteFile(dir_ / "names.txt", "alice\n");
  const auto missing =
      Run(Cli(), {kToken, "--names", (dir_ / "names.txt").string(), "--output-dir", (dir_ / "nowhere").string()});
  EXPECT_EQ(missing.exit_code, 1) << missing.out;
  EXPECT_TRUE(Contains(missing.out, "does not exist")) << missing.out;
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  const auto wrong =
      Run(Cli(), {"wrongtoken123456", "--names", (dir_ / "names.txt").string(), "--output-dir", (dir_ / "out").string()});
  EXPECT_EQ(wrong.exit_code, 1) << wrong.out;
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));

  const auto no_names = Run(Cli(), {kToken, "--names", (dir_ / "absent.txt").string(), "--output-dir", (dir_ / "out").string()});
  EXPECT_EQ(no_names.exit_code, 1) << no_names.out;
  EXPECT_TRUE(Contains(no_names.out, "cannot be read")) << no_names.out;
}

TEST_F(CertificateProgramsTest, HelpDocumentsBothForms) {
  const auto r = Run(Cli(), {"--help"});
  EXPECT_EQ(r.exit_code, 0);
  for (const char* part : {"TOKEN NAME", "--names", "--output-dir", "--embed-fonts", "--open", "Exit status"}) {
    EXPECT_TRUE(Contains(r.out, part)) << part;
  }
}

// A file that cannot be created goes through the engine's error report in both programs:
// its header, a line break, the reason naming the file; exit status 1, nothing written.
TEST_F(CertificateProgramsTest, CreationErrorsCarryTheEngineHeader) {
  const std::string report_pdf = std::string(KX_BINARY_DIR) + "/app/report-pdf";
  if (!fs::exists(report_pdf)) GTEST_SKIP() << "build report-pdf first";
  const fs::path out = dir_ / "no such folder" / "out.pdf";
  const std::string sample = kx::test::Fixture("report/vector_sample.json").string();
  const struct {
    const char* program;
    CommandResult result;
  } runs[] = {{"kestrolux-certificate-pdf", Run(Cli(), {kToken + " Ada", "-o", out.string()})},
              {"report-pdf", Run(report_pdf, {sample, "-o", out.string()})}};
  for (const auto& run : runs) {
    EXPECT_EQ(run.result.exit_code, 1) << run.program << "\n" << run.result.out;
    EXPECT_TRUE(Contains(run.result.out, "Error: The following error(s) have occured:\n"))
        << run.program << "\n" << run.result.out;
    EXPECT_TRUE(Contains(run.result.out, "no such folder")) << run.program << "\n" << run.result.out;
    EXPECT_FALSE(fs::exists(out.parent_path())) << run.program;
  }
}

// --help states the defaults in force: those the certificate program starts from, and for
// report-pdf the export component's own but for the fonts, which it embeds.
TEST_F(CertificateProgramsTest, HelpShowsTheDefaultsReallyInForce) {
  const std::string report_pdf = std::string(KX_BINARY_DIR) + "/app/report-pdf";
  if (!fs::exists(report_pdf)) GTEST_SKIP() << "build report-pdf first";
  kx::test::EnsureQApplication();
  auto template_ = kx::certificate::LoadCertificateTemplate();
  const kx::pdf::PdfExportSettings certificate = kx::app::CertificatePdfWriter::DialogStartSettings(*template_.report);
  kx::pdf::PdfExportSettings component;
  component.embedded_fonts = true;
  const struct {
    const char* help;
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
    const auto line = [&](const kx::pdf::PdfExportSettings& settings) {
      // report-pdf's help goes on after "on" to say how not to embed.
      return std::string(s.help) + (settings.*s.field ? " (default: on" : " (default: off)");
    };
    EXPECT_TRUE(Contains(cli_help.out, line(certificate))) << line(certificate) << "\n" << cli_help.out;
    EXPECT_TRUE(Contains(report_help.out, line(component))) << line(component) << "\n" << report_help.out;
  }
}

}  // namespace
