// Every glyph of a printed name where HarfBuzz's own shaping puts it: mark
// attachment, mark stacking, kerning and cursive joining survive into the PDF.
// The positions are read back with MuPDF and held against `hb-shape` with the
// same font files (tests/fixtures/text/check_glyph_positions.py).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kx::test::RunCommand;

const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

std::string Cli() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }

struct PositionCase {
  const char* label;
  const char* name;  // already as printed (upper case where the script has case)
};

class GlyphPositionsTest : public ::testing::TestWithParam<PositionCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Cli())) << Cli() << " is built with the tests";
    for (const char* tool : {"mutool", "hb-shape", "fc-list", "fc-match"}) {
      ASSERT_TRUE(kx::test::HaveProgram(tool)) << tool << " is not installed";
    }
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  kx::test::TempDir dir_;
};

TEST_P(GlyphPositionsTest, EveryGlyphWhereHarfBuzzPutsIt) {
  const PositionCase& c = GetParam();
  const fs::path pdf = dir_ / "certificate.pdf";
  const auto run = RunCommand({"env", "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                               "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "LC_ALL=", "LANG=C.UTF-8", Cli(),
                               kToken + " " + c.name, "-o", pdf.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const auto check = RunCommand({"/usr/bin/python3", kx::test::Fixture("text/check_glyph_positions.py").string(),
                                 pdf.string(), c.name, "0.1"});
  EXPECT_EQ(check.exit_code, 0) << check.out;
}

const PositionCase kPositionCases[] = {
    {"ThaiToneMarks", "ปิ่นทิพย์"},
    {"DevanagariVowelSign", "मृणाल कृष्ण"},
    {"OdiaConjuncts", "ପ୍ରଦ୍ୟୁମ୍ନ ମିଶ୍ର"},
    {"TibetanStacks", "བསྟན་འཛིན"},
    {"HebrewPoints", "שָׁלוֹם כֹּהֵן"},
    {"ArabicHarakat", "مُحَمَّد عَلِيّ"},
    {"GujaratiVowelSign", "દેવેન્દ્ર"},
    {"ThaanaVowelSigns", "ސަލީމް ރަޝީދު"},
    {"YorubaMarks", "\u1ECCL\u1ECC\u0301RUNF\u1EB8\u0301MI"},
    {"VietnameseDecomposed", "NGUY\u0045\u0302\u0303N TH\u0049\u0323"},
    {"LatinPairs", "AVA TAYLER"},
    {"LatinPairsYo", "YOLANDA WATTS"},
    {"NoPairs", "JOHN SMITH"},
};

INSTANTIATE_TEST_SUITE_P(Names, GlyphPositionsTest, ::testing::ValuesIn(kPositionCases),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

}  // namespace
