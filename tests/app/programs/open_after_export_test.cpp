// --open through the real programs, with an opener that logs each call: no call without
// it, exactly one with it, and a batch refuses it rather than open a viewer per name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

class OpenAfterExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& program : {CertificatePdf(), ReportPdf()}) {
      ASSERT_TRUE(fs::exists(program)) << program << " is built with the tests";
    }
    // The opener appends its first argument and a newline to opened.log beside itself, so each
    // call leaves one line. owner_all makes the script executable.
    WriteFile(dir_ / "opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.log\"\n");
    fs::permissions(dir_ / "opener.sh", fs::perms::owner_all);
    fs::create_directories(dir_ / "out");
  }
  static std::string CertificatePdf() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }
  static std::string ReportPdf() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }

  kx::test::CommandResult Run(std::vector<std::string> argv) {
    // KX_OPEN_COMMAND points the programs at the logging opener, and XDG_CONFIG_HOME points into
    // the temp folder.
    argv.insert(argv.begin(), {"env", "KX_OPEN_COMMAND=" + (dir_ / "opener.sh").string(), "LC_ALL=",
                               "LANG=en_US.UTF-8", "XDG_CONFIG_HOME=" + dir_.path().string()});
    return RunCommand(argv);
  }
  // The opener is started and not waited for: give it time to leave its line.
  std::string Opened(bool expect_a_call) {
    const fs::path log = dir_ / "opened.log";
    // When a call is expected, this polls every 25 ms for up to 200 tries, about 5 s, until the
    // log exists. When none is expected, it waits a fixed 500 ms so a late call would still leave
    // its line. A missing log reads as "".
    for (int i = 0; i < 200 && expect_a_call && !fs::exists(log); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!expect_a_call) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return fs::exists(log) ? ReadFile(log) : std::string();
  }

  TempDir dir_;
};

TEST_F(OpenAfterExportTest, NoCallWithoutTheOption) {
  const auto r = Run({CertificatePdf(), kToken + " Ada", "-o", (dir_ / "a.pdf").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Opened(false), "");
}

TEST_F(OpenAfterExportTest, OneCallWithTheOptionForTheFileWritten) {
  const std::string target = (dir_ / "a.pdf").string();
  const auto r = Run({CertificatePdf(), kToken + " Ada", "-o", target, "--open"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // One line holding exactly the path given with -o.
  EXPECT_EQ(Opened(true), target + "\n");
  // The file that was opened is a finished PDF, starting with its header.
  EXPECT_TRUE(ReadFile(target).starts_with("%PDF-1.5"));
}

TEST_F(OpenAfterExportTest, ReportPdfOpensOnlyWhenAsked) {
  const std::string example = std::string(KX_FIXTURES_DIR) + "/../../docs/examples/hello.json";
  ASSERT_TRUE(fs::exists(example)) << example;
  // The first run, without --open, must leave no log, so the second run's check sees only its own
  // single line.
  auto r = Run({ReportPdf(), example, "-o", (dir_ / "r.pdf").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Opened(false), "");
  r = Run({ReportPdf(), example, "-o", (dir_ / "r.pdf").string(), "--open"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Opened(true), (dir_ / "r.pdf").string() + "\n");
}

TEST_F(OpenAfterExportTest, ABatchRefusesTheOption) {
  WriteFile(dir_ / "names.txt", "Ann\nBob\n");
  const auto r = Run({CertificatePdf(), kToken, "--names", (dir_ / "names.txt").string(), "--output-dir",
                      (dir_ / "out").string(), "--open"});
  // Exit code 2 and an empty output folder show the option was refused before any name was
  // processed.
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr("--names excludes --open"));
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  EXPECT_EQ(Opened(false), "");
}

}  // namespace
