// Long names printed by the certificate command line: the name memo shrinks the name
// until it fits, so every glyph lies inside the memo's clipped box, the text layer
// gives the whole name, and standard error says so when the name is set below 60 %
// of its size.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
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

// The name memo's box grown by its frame line, as the PDF clips it: 602.9 x 39.8
// report pixels.
constexpr double kClipWidth = 452.21, kClipHeight = 29.85;
constexpr double kDesignedPoints = 18;

struct Glyph {
  double x = 0, y = 0, adv = 0, size = 0;
};

// A clipped group of `mutool trace`: the clip's rectangle (PDF user space) and the
// glyphs drawn inside it.
struct Clip {
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
  std::vector<Glyph> glyphs;
};

double Attribute(const std::string& line, const std::string& name) {
  std::smatch m;
  const std::regex re("\\b" + name + "=\"([-0-9.]+)");
  if (!std::regex_search(line, m, re)) return NAN;
  return std::stod(m[1]);
}

std::vector<Clip> ClipsOf(const std::string& trace, double& page_height) {
  std::vector<Clip> clips;
  std::istringstream in(trace);
  std::string line;
  int depth = 0;
  bool in_path = false;
  double size = 0;
  while (std::getline(in, line)) {
    if (line.find("<clip_path") != std::string::npos) {
      if (depth++ == 0) clips.emplace_back();
      in_path = true;
      std::smatch m;
      if (std::regex_search(line, m, std::regex("transform=\"1 0 0 -1 0 ([0-9.]+)\""))) page_height = std::stod(m[1]);
      continue;
    }
    if (line.find("</clip_path>") != std::string::npos) {
      in_path = false;
      continue;
    }
    if (line.find("<pop_clip") != std::string::npos) {
      if (depth > 0) --depth;
      continue;
    }
    if (depth == 0) continue;
    Clip& clip = clips.back();
    if (in_path && (line.find("<moveto") != std::string::npos || line.find("<lineto") != std::string::npos)) {
      const double x = Attribute(line, "x"), y = Attribute(line, "y");
      clip.left = std::min(clip.left, x);
      clip.right = std::max(clip.right, x);
      clip.bottom = std::min(clip.bottom, y);
      clip.top = std::max(clip.top, y);
    }
    if (line.find("<span") != std::string::npos) {
      std::smatch m;
      if (std::regex_search(line, m, std::regex("trm=\"([0-9.]+) "))) size = std::stod(m[1]);
    }
    if (line.find("<g ") != std::string::npos) {
      clip.glyphs.push_back({Attribute(line, "x"), Attribute(line, "y"), Attribute(line, "adv"), size});
    }
  }
  return clips;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\f')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

struct LongName {
  const char* label;
  const char* name;      // as Kestrolux passes it
  const char* expected;  // upper-cased, as the certificate prints it
  std::size_t lines;     // lines the name takes
  bool below_share;      // set below 60 % of its size
};

class CertificateLongNamesTest : public ::testing::TestWithParam<LongName> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Cli())) << Cli() << " is built with the tests";
    for (const char* tool : {"pdftotext", "mutool"}) {
      ASSERT_TRUE(kx::test::HaveProgram(tool)) << tool << " is not installed";
    }
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  kx::test::TempDir dir_;
};

TEST_P(CertificateLongNamesTest, WholeNameInsideItsBox) {
  const LongName& c = GetParam();
  const fs::path pdf = dir_ / "certificate.pdf";
  // Standard output goes away: what is left is standard error.
  const auto run = RunCommand({"sh", "-c", "\"$0\" \"$@\" >/dev/null", "env", "QT_QPA_PLATFORM=offscreen",
                               "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                               "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "LC_ALL=", "LANG=en_US.UTF-8", Cli(),
                               kToken + " " + c.name, "-o", pdf.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out;

  const auto trace = RunCommand({"mutool", "trace", pdf.string()});
  ASSERT_EQ(trace.exit_code, 0) << trace.out;
  double page_height = 0;
  const std::vector<Clip> clips = ClipsOf(trace.out, page_height);
  const Clip* box = nullptr;
  for (const Clip& clip : clips) {
    if (!clip.glyphs.empty()) {
      box = &clip;  // the name comes first
      break;
    }
  }
  ASSERT_NE(box, nullptr) << trace.out;
  ASSERT_NEAR(box->right - box->left, kClipWidth, 0.05);
  ASSERT_NEAR(box->top - box->bottom, kClipHeight, 0.05);
  ASSERT_GT(page_height, 0);

  // Every glyph: its advance between the sides, a capital's height and a descender's
  // depth between top and bottom.
  double size = 0;
  std::vector<double> baselines;
  for (const Glyph& g : box->glyphs) {
    ASSERT_GT(g.size, 0);
    size = g.size;
    EXPECT_GE(g.x, box->left - 0.01) << c.label;
    EXPECT_LE(g.x + g.adv * g.size, box->right + 0.01) << c.label;
    EXPECT_GE(g.y - 0.22 * g.size, box->bottom - 0.01) << c.label;
    EXPECT_LE(g.y + 0.75 * g.size, box->top + 0.01) << c.label;
    if (baselines.empty() || std::abs(baselines.back() - g.y) > 0.01) baselines.push_back(g.y);
  }
  EXPECT_EQ(baselines.size(), c.lines) << c.label;
  EXPECT_LE(size, kDesignedPoints);

  // The text inside the box is the whole name, its lines joined by a space.
  char crop[4][32];
  std::snprintf(crop[0], sizeof crop[0], "%d", static_cast<int>(std::floor(box->left)));
  std::snprintf(crop[1], sizeof crop[1], "%d", static_cast<int>(std::floor(page_height - box->top)));
  std::snprintf(crop[2], sizeof crop[2], "%d", static_cast<int>(std::ceil(box->right - box->left)) + 1);
  std::snprintf(crop[3], sizeof crop[3], "%d", static_cast<int>(std::ceil(box->top - box->bottom)) + 1);
  const auto text = RunCommand({"pdftotext", "-enc", "UTF-8", "-r", "72", "-x", crop[0], "-y", crop[1], "-W", crop[2],
                                "-H", crop[3], pdf.string(), "-"});
  ASSERT_EQ(text.exit_code, 0) << text.out;
  std::istringstream rows(text.out);
  std::string joined;
  for (std::string row; std::getline(rows, row);) {
    row = Trimmed(row);
    if (row.empty()) continue;
    joined += (joined.empty() ? "" : " ") + row;
  }
  EXPECT_EQ(joined, c.expected) << text.out;

  // Standard error names the memo and the share exactly when below 60 %.
  const bool below = size < 0.6 * kDesignedPoints;
  EXPECT_EQ(below, c.below_share) << size;
  if (below) {
    char figures[64];
    std::snprintf(figures, sizeof figures, "%d %% of its size (%.2f pt instead of 18)",
                  static_cast<int>(std::floor(size / kDesignedPoints * 100)), size);
    EXPECT_EQ(run.out, std::string("Text shrunk: The text of memo \"NameMemo\" is set at ") + figures +
                           " to fit its box.\n");
  } else {
    EXPECT_EQ(run.out, "");
  }
}

const LongName kLongNames[] = {
    {"Short", "John Smith", "JOHN SMITH", 1, false},
    {"TwentyTwo", "Alexandra Papadopoulos", "ALEXANDRA PAPADOPOULOS", 1, false},
    {"FortyOne", "Alexandra Konstantinopoulou-Papadimitriou", "ALEXANDRA KONSTANTINOPOULOU-PAPADIMITRIOU", 1, false},
    {"FiftyNine", "Maria del Carmen Fernandez-Gutierrez de los Santos y Garcia",
     "MARIA DEL CARMEN FERNANDEZ-GUTIERREZ DE LOS SANTOS Y GARCIA", 1, false},
    {"OneWordOfSixty", "Wolfeschlegelsteinhausenbergerdorffwelchevoralternwarengewis",
     "WOLFESCHLEGELSTEINHAUSENBERGERDORFFWELCHEVORALTERNWARENGEWIS", 1, true},
    {"Eighty", "Maria del Carmen Fernandez-Gutierrez de los Santos y Garcia de la Vega y Montoya",
     "MARIA DEL CARMEN FERNANDEZ-GUTIERREZ DE LOS SANTOS Y GARCIA DE LA VEGA Y MONTOYA", 2, true},
    {"Hundred",
     "Adolph Blaine Charles David Earl Frederick Gerald Hubert Irvin John Kenneth Lloyd Martin Nero Oliver",
     "ADOLPH BLAINE CHARLES DAVID EARL FREDERICK GERALD HUBERT IRVIN JOHN KENNETH LLOYD MARTIN NERO OLIVER", 2, true},
    {"HundredTwenty",
     "Pablo Diego Jose Francisco de Paula Juan Nepomuceno Maria de los Remedios Cipriano de la Santisima Trinidad "
     "Ruiz Picasso",
     "PABLO DIEGO JOSE FRANCISCO DE PAULA JUAN NEPOMUCENO MARIA DE LOS REMEDIOS CIPRIANO DE LA SANTISIMA TRINIDAD "
     "RUIZ PICASSO",
     2, true},
};

INSTANTIATE_TEST_SUITE_P(Names, CertificateLongNamesTest, ::testing::ValuesIn(kLongNames),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

}  // namespace
