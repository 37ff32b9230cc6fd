// A batch paints and encodes the certificate's picture once, in the process that
// plans it, and every certificate it writes is still the very file a run for that
// name alone writes: through the writer with a fixed clock and document
// identifier, and through the program with only those fields set aside.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/certificate_pdf/batch_jobs.h"
#include "app/certificate_pdf/certificate_pdf_writer.h"
#include "app/launch/launch_token.h"
#include "certificate/month_names.h"
#include "platform/text_conversion.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const certificate::CalendarDate kDay{2026, 12, 16};
// Latin, accented Latin, Cyrillic, Greek, Arabic, Han, Devanagari.
const std::vector<std::u16string> kNames = {u"ADA LOVELACE", u"JOSÉ NÚÑEZ", u"ВЛАДИМИР ПЕТРОВ", u"ΕΛΈΝΗ",
                                            u"محمد علي",     u"山田太郎",     u"अनीता"};

void FixClockAndId(CertificatePdfWriter& writer) {
  writer.new_guid_text = [] { return std::string("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"); };
  writer.clock = [] { return std::time_t(1767225600); };
}

// What a run for one name writes: a writer of its own, nothing kept from before.
std::string WriteAlone(const std::u16string& name, const fs::path& path) {
  CertificatePdfWriter writer;
  FixClockAndId(writer);
  const auto months = certificate::MonthNamesOf("en_US");
  writer.CheckPages(kDay, months);
  EXPECT_EQ(writer.Write(name, kDay, months, path.string()), "");
  EXPECT_EQ(writer.picture_cache().hits(), 0u);
  return test::ReadFile(path);
}

class BatchPictureTest : public ::testing::TestWithParam<int> {};

TEST_P(BatchPictureTest, EveryFileIsTheOneARunForItsNameWrites) {
  const int jobs = GetParam();
  test::TempDir dir;
  CertificatePdfWriter writer;
  FixClockAndId(writer);
  const auto months = certificate::MonthNamesOf("en_US");
  writer.CheckPages(kDay, months);
  ASSERT_EQ(writer.WarmPictureCache(kDay, months), "");
  ASSERT_EQ(writer.picture_cache().stores(), 1u);

  std::size_t next_line = 0;
  auto next = [&]() -> std::optional<BatchTask> {
    if (next_line == kNames.size()) return std::nullopt;
    const std::size_t i = next_line++;
    BatchTask task;
    task.line = i;
    task.write = true;
    task.name = kNames[i];
    task.path = (dir / ("batch-" + std::to_string(i) + ".pdf")).string();
    return task;
  };
  // A worker reports an encoding of its own as a failure: it must use the picture
  // it inherited.
  auto write = [&](const BatchTask& task) {
    BatchOutcome outcome{writer.Write(task.name, kDay, months, task.path), task.path};
    if (outcome.error.empty() && writer.picture_cache().stores() != 1) outcome.error = "the picture was encoded again";
    return outcome;
  };
  std::map<std::size_t, std::string> errors;
  RunBatchJobs(jobs, next, write,
               [&](const BatchTask& task, const BatchOutcome& outcome) { errors[task.line] = outcome.error; });
  ASSERT_EQ(errors.size(), kNames.size());
  if (jobs == 1) {
    EXPECT_EQ(writer.picture_cache().hits(), kNames.size());
  }

  for (std::size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(platform::Utf16ToUtf8(kNames[i]));
    EXPECT_EQ(errors[i], "");
    const std::string batch = test::ReadFile(dir / ("batch-" + std::to_string(i) + ".pdf"));
    const std::string alone = WriteAlone(kNames[i], dir / ("alone-" + std::to_string(i) + ".pdf"));
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(batch == alone) << "the batch's file differs from the single run's";
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, BatchPictureTest, ::testing::Values(1, 2));

// ---- the program ----------------------------------------------------------------

// The document with its creation and modification dates and its identifier blanked:
// the program takes them from the clock and a new GUID, and nothing else may differ.
std::string WithoutDatesAndId(const std::string& pdf) {
  static const std::regex dates(R"(/(CreationDate|ModDate) \(D:\d{14}\))");
  static const std::regex id(R"(/ID \[<[0-9a-f]{32}><[0-9a-f]{32}>\])");
  std::string text = std::regex_replace(pdf, dates, "/$1 (D:--------------)");
  text = std::regex_replace(text, id, "/ID [<-><->]");
  return text;
}

TEST(BatchPictureProgramTest, BatchesWriteTheFilesOfSingleRuns) {
  KX_REQUIRE_PROGRAM("qpdf");
  KX_REQUIRE_PROGRAM("pdfimages");
  KX_REQUIRE_PROGRAM("pdftotext");
  const std::string cli = std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf";
  ASSERT_TRUE(fs::exists(cli)) << cli << " is built with the tests";
  test::TempDir dir;
  const std::string token = platform::Utf16ToUtf8(BuiltInLaunchToken());
  std::string names;
  for (const auto& name : kNames) names += platform::Utf16ToUtf8(name) + "\n";
  test::WriteFile(dir / "names.txt", names);
  const std::vector<std::string> env = {"env", "LC_ALL=", "LANG=en_US.UTF-8",
                                        "XDG_CONFIG_HOME=" + dir.path().string()};

  for (const char* jobs : {"1", "2"}) {
    fs::create_directory(dir / jobs);
    std::vector<std::string> argv = env;
    argv.insert(argv.end(), {cli, token, "--names", (dir / "names.txt").string(), "--output-dir",
                             (dir / jobs).string(), "--jobs", jobs});
    const auto r = test::RunCommand(argv);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ASSERT_THAT(r.out, HasSubstr(std::to_string(kNames.size()) + " certificates written to"));
  }
  for (const auto& name : kNames) {
    const std::string utf8 = platform::Utf16ToUtf8(name);
    SCOPED_TRACE(utf8);
    const fs::path alone = dir / "alone.pdf";
    std::vector<std::string> argv = env;
    argv.insert(argv.end(), {cli, token + " " + utf8, "-o", alone.string()});
    const auto r = test::RunCommand(argv);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string expected = WithoutDatesAndId(test::ReadFile(alone));
    ASSERT_NE(expected, test::ReadFile(alone)) << "the dates and identifier were not found";
    for (const char* jobs : {"1", "2"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      const fs::path file = dir / jobs / ("Kestrolux Certificate - " + utf8 + ".pdf");
      ASSERT_TRUE(fs::exists(file));
      EXPECT_TRUE(WithoutDatesAndId(test::ReadFile(file)) == expected) << "differs from the single run's file";
      const auto check = test::RunCommand({"qpdf", "--check", file.string()});
      EXPECT_EQ(check.exit_code, 0) << check.out;
      // One picture, the whole page bitmap, as JPEG.
      const auto images = test::RunCommand({"pdfimages", "-list", file.string()});
      ASSERT_EQ(images.exit_code, 0) << images.out;
      EXPECT_TRUE(std::regex_search(images.out, std::regex(R"(\n\s+1\s+0 image\s+9003\s+2157 +rgb\s+3\s+8 +jpeg)")))
          << images.out;
      EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 3) << images.out;
      const auto text = test::RunCommand({"pdftotext", "-q", file.string(), "-"});
      EXPECT_THAT(text.out, HasSubstr(utf8.substr(0, utf8.find(' '))));
    }
  }
}

}  // namespace
}  // namespace kx::app
