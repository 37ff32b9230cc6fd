// report-pdf paints pictures and bar codes as the certificate programs do: the
// rendered page (pdftoppm) shows them, zbarimg reads the bar code, transparent
// pixels show the view's fill, and a picture that cannot be decoded is named.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using kx::test::Fixture;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;
using kx::test::WriteFile;
using nlohmann::json;

std::string ReportPdf() { return std::string(KX_BINARY_DIR) + "/app/report-pdf"; }
// 64 x 64: the left half one colour, the right half another (alpha 0 for transparent).
QImage TwoHalves(QImage::Format format, QRgb left, QRgb right) {
  QImage image(64, 64, format);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, x < 32 ? left : right);
  }
  return image;
}

// Palette picture: index 0 fully transparent, index 1 red (a PNG with a tRNS chunk).
QImage PalettePicture() {
  QImage image(64, 64, QImage::Format_Indexed8);
  image.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 0, 0)});
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, x < 32 ? 1 : 0);
  }
  return image;
}

json Picture(const std::string& name, const std::string& file, int left, int top, const std::string& fill) {
  return {{"kind", "picture"}, {"name", name}, {"left", left}, {"top", top}, {"width", 120}, {"height", 120},
          {"stretched", true}, {"keep_aspect_ratio", false}, {"color", fill}, {"picture", {{"file", file}}}};
}

class ReportPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ReportPdf())) << ReportPdf() << " is built with the tests";
    for (const char* tool : {"pdftoppm", "zbarimg"}) {
      ASSERT_TRUE(kx::test::HaveProgram(tool)) << tool << " is needed to read the page";
    }
  }

  // Renders page 1 at 96 dots per inch: one image pixel per report pixel.
  QImage Render(const fs::path& pdf) {
    const auto r = RunCommand({"pdftoppm", "-r", "96", "-png", "-singlefile", pdf.string(), (dir_ / "page").string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    QImage page((dir_ / "page.png").string().c_str());
    EXPECT_FALSE(page.isNull());
    return page;
  }

  TempDir dir_;
};

// Close to the expected colour, as a JPEG round trip leaves it.
void ExpectColour(const QImage& page, int x, int y, QColor expected, const char* what) {
  const QColor got = page.pixelColor(x, y);
  EXPECT_NEAR(got.red(), expected.red(), 40) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.green(), expected.green(), 40) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.blue(), expected.blue(), 40) << what << " at " << x << "," << y;
}

TEST_F(ReportPicturesTest, SampleWithPicturesAndABarCode) {
  ASSERT_TRUE(TwoHalves(QImage::Format_RGB32, qRgb(200, 0, 0), qRgb(0, 0, 200)).save((dir_ / "plain.jpg").string().c_str(), "JPEG", 95));
  ASSERT_TRUE(TwoHalves(QImage::Format_ARGB32, qRgb(0, 0, 255), qRgba(0, 0, 0, 0)).save((dir_ / "alpha.png").string().c_str(), "PNG"));
  ASSERT_TRUE(PalettePicture().save((dir_ / "palette.png").string().c_str(), "PNG"));
  WriteFile(dir_ / "damaged.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(200, 'x'));

  std::ifstream sample(Fixture("report/vector_sample.json"));
  json report = json::parse(sample);
  auto& objects = report["pages"][0]["objects"];
  // The sample leaves the band from 600 to 950 free.
  objects.push_back(Picture("Plain", (dir_ / "plain.jpg").string(), 20, 600, "#FFFFFF"));
  objects.push_back(Picture("Alpha", (dir_ / "alpha.png").string(), 180, 600, "#00FF00"));
  objects.push_back(Picture("Palette", (dir_ / "palette.png").string(), 340, 600, "#FFFF00"));
  objects.push_back(Picture("Broken", (dir_ / "damaged.png").string(), 500, 600, "#00FFFF"));
  objects.push_back({{"kind", "bar_code"}, {"name", "Code"}, {"left", 20}, {"top", 760}, {"width", 500},
                     {"height", 100}, {"text", "KX-12345"}});
  WriteFile(dir_ / "report.json", report.dump());

  const fs::path pdf = dir_ / "report.pdf";
  const auto r = RunCommand({ReportPdf(), (dir_ / "report.json").string(), "-o", pdf.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // libpng itself may add a line of its own about the damaged bytes.
  EXPECT_THAT(r.out, HasSubstr("Warning: " + (dir_ / "report.json").string() +
                               ": the picture of view \"Broken\" cannot be decoded; only its fill is painted\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Plain")));

  const QImage page = Render(pdf);
  ASSERT_FALSE(page.isNull());
  const int x0 = 38, y0 = 38;  // the 10 mm margins
  ExpectColour(page, x0 + 20 + 30, y0 + 660, QColor(200, 0, 0), "JPEG, left half");
  ExpectColour(page, x0 + 20 + 90, y0 + 660, QColor(0, 0, 200), "JPEG, right half");
  ExpectColour(page, x0 + 180 + 30, y0 + 660, QColor(0, 0, 255), "opaque PNG pixels");
  ExpectColour(page, x0 + 180 + 90, y0 + 660, QColor(0, 255, 0), "transparent PNG pixels show the fill");
  ExpectColour(page, x0 + 340 + 30, y0 + 660, QColor(255, 0, 0), "palette PNG pixels");
  ExpectColour(page, x0 + 340 + 90, y0 + 660, QColor(255, 255, 0), "transparent palette entries show the fill");
  ExpectColour(page, x0 + 500 + 60, y0 + 660, QColor(0, 255, 255), "the fill of a picture that cannot be decoded");

  const auto code = RunCommand({"zbarimg", "--quiet", (dir_ / "page.png").string()});
  EXPECT_EQ(code.exit_code, 0) << code.out;
  EXPECT_THAT(code.out, HasSubstr("CODE-128:KX-12345"));
}

}  // namespace
