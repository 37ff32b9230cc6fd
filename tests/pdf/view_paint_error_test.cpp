// A painter that says it cannot draw a view fails the export with its reason:
// a bitmap that silently leaves the view out must not pass for a painted one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "tests/pdf/pdf_test_util.h"

namespace kx {
namespace {

using ::testing::HasSubstr;

class RefusingPainter : public report::ViewPainter {
 public:
  void Draw(const report::View& view, report::RgbBitmap&, double, double, double, double,
            report::FramePainting) override {
    throw report::ViewPaintError("View \"" + view.name + "\" cannot be painted here");
  }
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ViewPaintErrorTest, FailsTheExportAndKeepsTheExistingFile) {
  const auto folder = std::filesystem::temp_directory_path() / ("kx_view_paint_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto target = folder / "kept.pdf";
  std::ofstream(target, std::ios::binary) << "the user's own file";

  auto report = test::MakeReport();
  auto& view = test::AddView<report::GenericView>(*report, 0, 10, 10, 40, 20);
  view.name = "Refused";
  view.color = report::kClBlue;
  RefusingPainter painter;
  pdf::PdfExport exporter;
  test::Quiet(exporter);
  exporter.painter = &painter;
  exporter.filter().file_name = target.string();
  std::string error;
  report::ExportEnvironment environment;
  environment.show_error = [&error](const std::string&, const std::string& text) { error = text; };
  report->PrepareReport();

  EXPECT_FALSE(report::ExportReport(*report, exporter, environment));
  EXPECT_THAT(error, HasSubstr("View \"Refused\" cannot be painted here"));
  EXPECT_EQ(ReadFile(target), "the user's own file");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // no temporary file left
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kx
