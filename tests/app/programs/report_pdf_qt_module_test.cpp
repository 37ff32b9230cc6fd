// report-pdf loads Qt only for a view that needs it: the documented example (a
// JPEG picture, text, vector views) and a Code 128 bar code are written without
// Qt, a bar code on a hatched fill loads the Qt painter module, which shares the
// program's report engine, and without a usable module such a report fails with
// the reason, keeping the file it would have replaced.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;

std::string Program() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }
fs::path Example() { return fs::path(KX_FIXTURES_DIR).parent_path().parent_path() / "docs" / "examples" / "hello.json"; }

const char kBarCodeReport[] = R"({"name": "Code", "pages": [{"objects": [
  {"kind": "bar_code", "name": "Code", "left": 20, "top": 20, "width": 300, "height": 80, "text": "KX-1"}]}]})";

// Hatching is the Qt painter's alone.
const char kHatchedBarCodeReport[] = R"({"name": "Code", "pages": [{"objects": [
  {"kind": "bar_code", "name": "Code", "left": 20, "top": 20, "width": 300, "height": 80, "text": "KX-1",
   "color": "clSilver", "brush_style": "cross"}]}]})";

class ReportPdfQtModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Program())) << Program() << " is built with the tests";
  }
  TempDir dir_;
};

TEST_F(ReportPdfQtModuleTest, QtIsLoadedOnlyForAViewThatNeedsIt) {
  WriteFile(dir_ / "code.json", kBarCodeReport);
  WriteFile(dir_ / "hatched.json", kHatchedBarCodeReport);
  struct Run {
    fs::path report;
    bool needs_qt;
  };
  for (const Run& run : {Run{Example(), false}, Run{dir_ / "code.json", false}, Run{dir_ / "hatched.json", true}}) {
    SCOPED_TRACE(run.report.string());
    const auto r = RunCommand({"env", "LD_DEBUG=files", Program(), run.report.string(), "-o", (dir_ / "out.pdf").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto loaded = kx::test::LoadedLibraries(r.out);
    ASSERT_THAT(loaded, Contains(StartsWith("libjpeg.so"))) << "the loader's list is missing";
    if (run.needs_qt) {
      EXPECT_THAT(loaded, Contains("kx-report-qt-painter.so"));
      EXPECT_THAT(loaded, Contains(StartsWith("libQt6Gui.so")));
    } else {
      EXPECT_THAT(loaded, Not(Contains(StartsWith("libQt6"))));
      EXPECT_THAT(loaded, Not(Contains("kx-report-qt-painter.so")));
    }
  }
}

// One report engine in the process: the program and the module both take it from
// libkx-core.so, and neither carries a copy of its own that the other's types would
// not match.
TEST_F(ReportPdfQtModuleTest, TheProgramAndItsModuleShareOneReportEngine) {
  const std::string app = std::string(KX_BINARY_DIR) + "/app/";
  const std::string core = app + "libkx-core.so", module = app + "kx-report-qt-painter.so";
  WriteFile(dir_ / "code.json", kHatchedBarCodeReport);
  const auto r = RunCommand({"env", "LD_DEBUG=bindings", Program(), (dir_ / "code.json").string(), "-o",
                             (dir_ / "out.pdf").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  // "binding file FROM [0] to TO [0]: normal symbol `NAME'", for the engine's own names.
  const auto engine_bindings = [&](const std::string& from) {
    int count = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find("binding file ");
      if (at == std::string::npos || line.find(from + " [0] to ", at) == std::string::npos) continue;
      if (line.find("`_ZN2kx6report") == std::string::npos && line.find("`_ZNK2kx6report") == std::string::npos &&
          line.find("`_ZN2kx8platform") == std::string::npos && line.find("`_ZNK2kx8platform") == std::string::npos) {
        continue;
      }
      EXPECT_THAT(line, HasSubstr(" to " + core + " [0]"));
      ++count;
    }
    return count;
  };
  EXPECT_GT(engine_bindings("report-pdf"), 0);
  EXPECT_GT(engine_bindings(module), 0);

  // A function of each of the three parts: defined in the shared library only.
  const char* const functions[] = {"kx::platform::FontFace::Open(", "kx::report::LoadReportFile(",
                                   "kx::report::raster::RasterViewPainter::Draw("};
  for (const std::string& file : {Program(), module, core}) {
    const auto symbols = RunCommand({"nm", "--defined-only", "--demangle", file});
    ASSERT_EQ(symbols.exit_code, 0) << symbols.out;
    for (const char* function : functions) {
      EXPECT_EQ(symbols.out.find(function) != std::string::npos, file == core) << file << ": " << function;
    }
  }
}

// The bar code painted without Qt is one a scanner reads, at the screen and the
// print resolution.
TEST_F(ReportPdfQtModuleTest, ABarCodeWithoutQtIsReadByAScanner) {
  KX_REQUIRE_PROGRAM("pdftoppm");
  KX_REQUIRE_PROGRAM("zbarimg");
  const std::string text = "CERT-0042/B ~{x}";
  WriteFile(dir_ / "code.json", R"({"name": "Code", "pages": [{"objects": [
    {"kind": "bar_code", "name": "Code", "left": 20.3, "top": 20.6, "width": 300.45, "height": 80.2,
     "color": "clYellow", "text": ")" + text + R"("}]}]})");
  for (const char* resolution : {"--no-print-optimized", "--print-optimized"}) {
    SCOPED_TRACE(resolution);
    const auto r = RunCommand({"env", "LD_DEBUG=files", Program(), (dir_ / "code.json").string(), resolution, "-o",
                               (dir_ / "code.pdf").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto loaded = kx::test::LoadedLibraries(r.out);
    ASSERT_THAT(loaded, Contains(StartsWith("libjpeg.so"))) << "the loader's list is missing";
    EXPECT_THAT(loaded, Not(Contains(StartsWith("libQt6"))));
    EXPECT_THAT(loaded, Not(Contains("kx-report-qt-painter.so")));
    const auto page = RunCommand({"pdftoppm", "-r", "150", "-png", "-singlefile", (dir_ / "code.pdf").string(),
                                  (dir_ / "page").string()});
    ASSERT_EQ(page.exit_code, 0) << page.out;
    const auto code = RunCommand({"zbarimg", "--quiet", "--raw", "-Sdisable", "-Scode128.enable",
                                  (dir_ / "page.png").string()});
    EXPECT_EQ(code.exit_code, 0) << code.out;
    // zbarimg may print notices of its own before the decoded text.
    EXPECT_THAT(code.out, ::testing::AnyOf(text + "\n", ::testing::EndsWith("\n" + text + "\n")));
  }
}

// A text the symbol cannot hold fails as it failed through Qt, without loading Qt
// to say so, and the user's file stays as it was.
TEST_F(ReportPdfQtModuleTest, ABarCodeTextTheSymbolCannotHoldFailsWithoutQt) {
  WriteFile(dir_ / "code.json", R"({"name": "Code", "pages": [{"objects": [
    {"kind": "bar_code", "name": "Code", "left": 20, "top": 20, "width": 300, "height": 80, "text": "café"}]}]})");
  WriteFile(dir_ / "out.pdf", "the user's file");
  const auto r = RunCommand({"env", "LD_DEBUG=files", Program(), (dir_ / "code.json").string(), "-o",
                             (dir_ / "out.pdf").string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("The bar code of view \"Code\" cannot be drawn: its text has U+00E9 at character 4, "
                               "which Code 128 code set B cannot encode (it takes U+0020 to U+007F only)"));
  const auto loaded = kx::test::LoadedLibraries(r.out);
  ASSERT_THAT(loaded, Contains(StartsWith("libjpeg.so"))) << "the loader's list is missing";
  EXPECT_THAT(loaded, Not(Contains(StartsWith("libQt6"))));
  EXPECT_THAT(loaded, Not(Contains("kx-report-qt-painter.so")));
  EXPECT_EQ(ReadFile(dir_ / "out.pdf"), "the user's file");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_.path())) left.push_back(entry.path().filename().string());
  EXPECT_THAT(left, ::testing::UnorderedElementsAre("code.json", "out.pdf"));
}

struct ModuleCase {
  const char* name;
  const char* module_source;  // what lies where the module is looked for: nothing, another library, junk
  const char* reason;
};

class BrokenModuleTest : public ReportPdfQtModuleTest, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(BrokenModuleTest, AViewThatNeedsQtFailsWithTheReasonAndKeepsTheFile) {
  const ModuleCase& c = GetParam();
  // The program alone in a folder of its own, the module replaced by the case's file.
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  fs::copy_file(Program(), bin / "report-pdf");
  const std::string source = c.module_source;
  if (source == "library") {
    const auto z = RunCommand({"sh", "-c", "ldd \"$0\" | sed -n 's/.*=> \\(.*libjpeg[^ ]*\\) .*/\\1/p'", Program()});
    ASSERT_FALSE(z.out.empty());
    fs::copy_file(z.out.substr(0, z.out.find('\n')), bin / "kx-report-qt-painter.so");
  } else if (source == "junk") {
    WriteFile(bin / "kx-report-qt-painter.so", std::string(256, 'x'));
  }
  WriteFile(dir_ / "code.json", kHatchedBarCodeReport);
  WriteFile(dir_ / "out.pdf", "the user's file");

  const auto r = RunCommand({(bin / "report-pdf").string(), (dir_ / "code.json").string(), "-o", (dir_ / "out.pdf").string()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("View \"Code\" needs Qt to be painted, and report-pdf's Qt painter cannot be loaded: "));
  EXPECT_THAT(r.out, HasSubstr(std::string(c.reason) == "folders" ? "kx-report-qt-painter.so is neither in " + bin.string()
                                                                  : std::string(c.reason)));
  EXPECT_EQ(ReadFile(dir_ / "out.pdf"), "the user's file");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_.path())) left.push_back(entry.path().filename().string());
  EXPECT_THAT(left, ::testing::UnorderedElementsAre("bin", "code.json", "out.pdf"));

  // A report that needs no Qt is still written; --version says why Qt is not there.
  const auto example = RunCommand({(bin / "report-pdf").string(), Example().string(), "-o", (dir_ / "hello.pdf").string()});
  EXPECT_EQ(example.exit_code, 0) << example.out;
  const auto version = RunCommand({(bin / "report-pdf").string(), "--version"});
  EXPECT_EQ(version.exit_code, 0) << version.out;
  EXPECT_THAT(version.out, HasSubstr("\nQt unavailable: "));
}

INSTANTIATE_TEST_SUITE_P(Modules, BrokenModuleTest,
                         ::testing::Values(ModuleCase{"Missing", "none", "folders"},
                                           ModuleCase{"AnotherLibrary", "library", "is not report-pdf's Qt painter"},
                                           ModuleCase{"NotASharedObject", "junk", "invalid ELF header"}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
