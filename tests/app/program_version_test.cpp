// `--version` of every program, compared with what the system's package tools say is
// installed: the programs must report the libraries they run with, not a guess.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kx::test::RunCommand;

std::string FirstLineOf(const std::string& text) { return text.substr(0, text.find('\n')); }

// What pkg-config knows of an installed development package, or "" when it does not.
std::string PkgConfigVersion(const std::string& module) {
  const auto r = RunCommand({"pkg-config", "--modversion", module});
  return r.exit_code == 0 ? FirstLineOf(r.out) : "";
}

// FreeType's pkg-config version is its library interface number, so ask dpkg for the
// release ("2.12.1+dfsg-5" -> "2.12.1").
std::string FreeTypeRelease() {
  const auto r = RunCommand({"dpkg-query", "-W", "-f=${Version}", "libfreetype6"});
  if (r.exit_code != 0) return "";
  std::string version = r.out;
  const auto colon = version.find(':');
  if (colon != std::string::npos) version.erase(0, colon + 1);
  return version.substr(0, version.find_first_of("+-~"));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

struct ProgramCase {
  const char* name;
  bool uses_qt;  // the certificate command line loads no Qt at all
};

class ProgramVersionTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramVersionTest, NamesTheProjectAndTheLibrariesInUse) {
  const std::string name = GetParam().name;
  const std::string program = std::string(KX_BINARY_DIR) + "/app/" + name;
  ASSERT_TRUE(fs::exists(program)) << program;
  for (const char* tool : {"pkg-config", "dpkg-query", "env"}) {
    ASSERT_TRUE(kx::test::HaveProgram(tool)) << tool << " is needed to know what is installed";
  }

  // No display at all: printing the version must not need one. Standard output only:
  // Qt may warn on standard error about the session it runs in.
  const auto r = RunCommand({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "sh", "-c",
                             "exec \"$0\" --version 2>/dev/null", program});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  const std::string qt = PkgConfigVersion("Qt6Core"), harfbuzz = PkgConfigVersion("harfbuzz"),
                    jpeg = PkgConfigVersion("libjpeg"), freetype = FreeTypeRelease();
  ASSERT_FALSE(qt.empty() || harfbuzz.empty() || jpeg.empty() || freetype.empty())
      << "Qt " << qt << ", HarfBuzz " << harfbuzz << ", libjpeg " << jpeg << ", FreeType " << freetype;
  const std::vector<std::string> expected = {
      name + " " + KX_PROJECT_VERSION,  GetParam().uses_qt ? "Qt " + qt : "Qt not used", "HarfBuzz " + harfbuzz,
      "FreeType " + freetype,
      "libjpeg-turbo " + jpeg + " (as built)",
  };
  EXPECT_EQ(Lines(r.out), expected) << r.out;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramVersionTest,
                         ::testing::Values(ProgramCase{"report-pdf", true}, ProgramCase{"kestrolux-certificate", true},
                                           ProgramCase{"kestrolux-certificate-pdf", false}),
                         [](const auto& case_info) {
                           std::string name = case_info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
