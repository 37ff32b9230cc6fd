// The certificate command line upper-cases the name with the full case mapping of the
// user's locale. The expected text is ICU's own answer, computed here through Python's
// ICU binding, never a copy of what the program printed.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kx::test::RunCommand;

const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

std::string Cli() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }

// Names whose capitals differ with the mapping or the locale: sharp s, the fi ligature,
// Armenian ech-yiwn, n preceded by apostrophe, dotted and dotless i, Greek with accents
// and dialytika.
const std::vector<std::string> kNames = {
    "Weiß Straßer", "ﬁona ﬂores", "Սևակ Պետրոսյան", "ŉoa Smith", "İsmail Işık ilhan", "Άρης Μάιος Ευφυΐα",
};

struct LocaleCase {
  const char* name;
  std::vector<std::string> environment;  // LC_ALL, LC_CTYPE and LC_TIME are unset first
  const char* icu_locale;                // whose rules ICU should apply: "" for root
};

const LocaleCase kLocales[] = {
    {"CUtf8", {"LANG=C.UTF-8"}, ""},
    {"German", {"LANG=de_DE.UTF-8"}, "de"},
    {"Turkish", {"LANG=tr_TR.UTF-8"}, "tr"},
    {"Greek", {"LANG=el_GR.UTF-8"}, "el"},
    {"LcAllFirst", {"LANG=C.UTF-8", "LC_CTYPE=el_GR.UTF-8", "LC_ALL=tr_TR.UTF-8"}, "tr"},
    {"LcCtypeBeforeLcTime", {"LANG=de_DE.UTF-8", "LC_TIME=tr_TR.UTF-8", "LC_CTYPE=el_GR.UTF-8"}, "el"},
    {"LcTimeBeforeLang", {"LANG=de_DE.UTF-8", "LC_TIME=tr_TR.UTF-8"}, "tr"},
};

// ICU's upper case of each name under `icu_locale`, one per line.
std::vector<std::string> IcuUpper(const std::vector<std::string>& names, const std::string& icu_locale) {
  std::string input;
  for (const std::string& name : names) input += name + "\n";
  const auto python = RunCommand({"/usr/bin/python3", "-c",
                                  "import sys, icu\n"
                                  "locale = icu.Locale(sys.argv[1])\n"
                                  "for line in sys.stdin.buffer.read().decode('utf-8').split('\\n')[:-1]:\n"
                                  "  sys.stdout.buffer.write((str(icu.UnicodeString(line).toUpper(locale)) + "
                                  "'\\n').encode('utf-8'))\n",
                                  icu_locale},
                                 input);
  EXPECT_EQ(python.exit_code, 0) << python.out;
  std::vector<std::string> out;
  std::istringstream lines(python.out);
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

std::string FirstLine(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) return line;
  }
  return {};
}

class CertificateCaseTest : public ::testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Cli())) << "build kestrolux-certificate-pdf first";
    ASSERT_TRUE(kx::test::HaveProgram("pdftotext")) << "pdftotext is not installed";
    ASSERT_EQ(RunCommand({"/usr/bin/python3", "-c", "import icu"}).exit_code, 0)
        << "Python's ICU binding (python3-icu) is not installed";
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(dir_ / "config");
  }

  kx::test::TempDir dir_;
};

TEST_P(CertificateCaseTest, PrintsIcuUpperCaseOfTheLocale) {
  const LocaleCase& c = GetParam();
  const std::vector<std::string> expected = IcuUpper(kNames, c.icu_locale);
  ASSERT_EQ(expected.size(), kNames.size());
  for (std::size_t k = 0; k < kNames.size(); ++k) {
    SCOPED_TRACE(kNames[k]);
    const fs::path pdf = dir_ / ("name" + std::to_string(k) + ".pdf");
    std::vector<std::string> argv = {"env",
                                     "-u",
                                     "LC_ALL",
                                     "-u",
                                     "LC_CTYPE",
                                     "-u",
                                     "LC_TIME",
                                     "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                                     "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
    argv.insert(argv.end(), c.environment.begin(), c.environment.end());
    argv.insert(argv.end(), {Cli(), kToken + " " + kNames[k], "-o", pdf.string()});
    const auto run = RunCommand(argv);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const auto text = RunCommand({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    ASSERT_EQ(text.exit_code, 0) << text.out;
    EXPECT_EQ(FirstLine(text.out), expected[k]) << text.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, CertificateCaseTest, ::testing::ValuesIn(kLocales),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
