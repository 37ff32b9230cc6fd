// QR views in the page content: the fill, one path of rectangles filled once in
// black where the placement puts the symbol, the frame; and the failure that names the view.

#include "pdf/bar_code_vectors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "report/qr_symbol.h"
#include "tests/pdf/pdf_test_util.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::AddView;
using test::ExportToString;
using test::FirstContent;

// Letter portrait without margins: PdfY(y) = 792.0005 - 0.75 y.
std::unique_ptr<report::Report> Page() { return test::MakeReport(1, 215.9, 279.4, 0); }

report::BarCodeView& AddQr(report::Report& r, double left, double top, double width, double height,
                           std::u16string text) {
  auto& view = AddView<report::BarCodeView>(r, 0, left, top, width, height);
  view.name = "Qr1";
  view.symbology = report::BarCodeSymbology::kQr;
  view.text = std::move(text);
  return view;
}

struct Rect {
  double x, y, w, h;
};

std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t end = content.find("\r\n", at);
    lines.push_back(content.substr(at, end - at));
    at = end == std::string::npos ? content.size() : end + 2;
  }
  return lines;
}

// The rectangles of a line of "x y w h re" groups; none when the line holds anything else.
std::vector<Rect> Rectangles(const std::string& line) {
  std::istringstream in(line);
  std::vector<Rect> rects;
  std::string op;
  Rect r{};
  while (in >> r.x >> r.y >> r.w >> r.h >> op) {
    if (op != "re") return {};
    rects.push_back(r);
  }
  return in.eof() ? rects : std::vector<Rect>{};
}

TEST(BarCodeVectorsTest, QrIsOnePathOfRunsFilledOnceInsideTheLargestCentredSquare) {
  auto r = Page();
  auto& view = AddQr(*r, 100, 100, 200, 100, u"https://example.org/verify/A-1042");
  view.frame.typ = report::kFtAll;
  const report::QrEncoding encoding = report::EncodeQr(view.text, view.error_correction, view.version);
  ASSERT_EQ(encoding.problem, "");
  const std::string content = FirstContent(ExportToString(*r));

  // The white fill over the box, then black, the rectangles, one fill; then the frame.
  const std::vector<std::string> lines = Lines(content);
  ASSERT_GE(lines.size(), 6u) << content;
  EXPECT_EQ(lines[0], "1 1 1 rg");
  EXPECT_EQ(lines[1], "75.00 642.00 150.00 75.00 re");
  EXPECT_EQ(lines[2], "f");
  EXPECT_EQ(lines[3], "0 0 0 rg");
  std::vector<Rect> rects;
  std::size_t k = 4;
  for (; k < lines.size(); ++k) {
    const std::vector<Rect> row = Rectangles(lines[k]);
    if (row.empty()) break;
    rects.insert(rects.end(), row.begin(), row.end());
  }
  ASSERT_LT(k, lines.size());
  EXPECT_EQ(lines[k], "f");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "f"), 2);
  EXPECT_THAT(content.substr(content.find("\r\nf\r\n", content.find("0 0 0 rg"))), HasSubstr("\r\nS\r\n"));
  EXPECT_THAT(content, Not(HasSubstr("Do")));

  // One rectangle a run, each one module high.
  const auto runs = report::DarkRuns(encoding.symbol);
  ASSERT_EQ(rects.size(), runs.size());
  // 100 pixels = 75 points for the symbol and its quiet zone, centred in 150 points.
  const double modules = encoding.symbol.size + 8;
  const double module = 75.0 / modules;
  const double left = 75 + 37.5 + 4 * module, top = 792.0005 - 75 - 4 * module;
  double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Rect& rect = rects[i];
    EXPECT_NEAR(rect.h, module, 0.011);
    EXPECT_NEAR(rect.w, module * runs[i].length, 0.011);
    EXPECT_NEAR(rect.x, left + runs[i].column * module, 0.006);
    EXPECT_NEAR(rect.y + rect.h, top - runs[i].row * module, 0.006);
    min_x = std::min(min_x, rect.x);
    max_x = std::max(max_x, rect.x + rect.w);
    min_y = std::min(min_y, rect.y);
    max_y = std::max(max_y, rect.y + rect.h);
  }
  // The finder patterns reach every side of the symbol.
  EXPECT_NEAR(min_x, left, 0.006);
  EXPECT_NEAR(max_x, left + encoding.symbol.size * module, 0.006);
  EXPECT_NEAR(max_y, top, 0.006);
  EXPECT_NEAR(min_y, top - encoding.symbol.size * module, 0.006);
}

TEST(BarCodeVectorsTest, ClearBrushAndNoColourLeaveTheFillOut) {
  for (const bool clear : {true, false}) {
    auto r = Page();
    auto& view = AddQr(*r, 0, 0, 50, 50, u"A");
    if (clear) {
      view.brush_style = report::BrushStyle::kClear;
    } else {
      view.color = report::kClNone;
    }
    const std::string content = FirstContent(ExportToString(*r));
    EXPECT_EQ(content.rfind("0 0 0 rg\r\n", 0), 0u) << content;
    EXPECT_EQ(std::count(content.begin(), content.end(), 'f'), 1) << content;
  }
}

TEST(BarCodeVectorsTest, TextThatDoesNotFitFailsTheExportNamingTheView) {
  auto r = Page();
  auto& view = AddQr(*r, 0, 0, 50, 50, std::u16string(30, u'x'));
  view.version = 1;
  std::string shown;
  report::ExportEnvironment environment;
  environment.show_error = [&](const std::string&, const std::string& text) { shown = text; };
  pdf::PdfExport exporter;
  ExportToString(*r, exporter, environment);
  // After the exporter's heading, the message as it is.
  EXPECT_THAT(shown, ::testing::EndsWith("\nThe bar code of view \"Qr1\" cannot be drawn: its text (30 bytes in UTF-8) "
                                         "does not fit a version 1 QR code at error correction level M; it needs "
                                         "version 3"));
}

}  // namespace
}  // namespace kx::pdf
