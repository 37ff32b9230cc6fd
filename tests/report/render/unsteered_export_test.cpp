// The PDF writer asks the painters for what it needs and leaves the report alone: a
// framed view's image is the image of the same view without a frame (the frame is
// stroked over it), a highlighted memo is written as a memo set in the highlight's
// font and fill, and after the export every view is as it was.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "pdf/pdf_export.h"
#include "report/raster/raster_view_painter.h"
#include "report/render/memo_text_painter.h"
#include "report/render/qt_view_painter.h"
#include "report/report.h"
#include "report/report_exporter.h"
#include "tests/report/render/artwork.h"

namespace kx::report::render {
namespace {

// One view on one page, exported with a fixed clock and identifier.
class UnsteeredExportTest : public ::testing::Test {
 protected:
  UnsteeredExportTest() {
    qt_.set_memo_text_painter(&PaintMemoText);
    exporter_.filter().show_dialog = false;
    exporter_.new_guid_text = [] { return std::string("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"); };
    exporter_.clock = [] { return std::time_t(1700000000); };
  }

  template <typename ViewType>
  ViewType& OnePage(std::unique_ptr<ViewType> view) {
    auto page = std::make_unique<ReportPage>();
    ViewType& placed = *view;
    page->objects.push_back(std::move(view));
    report_.prepared_pages().clear();
    report_.prepared_pages().push_back(std::move(page));
    return placed;
  }

  std::string Export(ViewPainter& painter) {
    exporter_.painter = &painter;
    std::ostringstream out;
    exporter_.filter().stream = &out;
    std::string error;
    ExportEnvironment env;
    env.show_error = [&](const std::string&, const std::string& text) { error = text; };
    EXPECT_TRUE(ExportReport(report_, exporter_, env)) << error;
    return out.str();
  }

  // The image streams of a document, in order (their dictionaries are plain text).
  static std::string ImageBytes(const std::string& pdf) {
    std::string all;
    for (std::size_t at = pdf.find("/Subtype /Image\r\n"); at != std::string::npos;
         at = pdf.find("/Subtype /Image\r\n", at + 1)) {
      const std::size_t length = pdf.find("/Length ", at) + 8;
      const std::size_t data = pdf.find("stream\r\n", at) + 8;
      all += pdf.substr(data, std::stoul(pdf.substr(length)));
    }
    return all;
  }

  Report report_;
  pdf::PdfExport exporter_;
  QtViewPainter qt_;
  raster::RasterViewPainter raster_;
};

std::unique_ptr<PictureView> FramedPicture() {
  static const auto artwork =
      std::make_shared<const std::string>(testing::Encode(testing::MakeArtwork(QSize(400, 300)), "jpeg"));
  auto view = std::make_unique<PictureView>();
  view->name = "Framed";
  view->left = 12.37;
  view->top = 20.61;
  view->width = 150.3;
  view->height = 97.7;
  view->color = kClYellow;
  view->stretched = view->keep_aspect_ratio = view->center = true;
  view->picture = artwork;
  view->frame.typ = kFtAll;
  view->frame.SetAll(2.5, kClBlue, FrameStyle::kDash);
  view->frame.drop_shadow = true;
  view->frame.shadow_width = 4;
  view->frame.shadow_color = kClGray;
  return view;
}

std::unique_ptr<MemoView> FramedTaggedMemo() {
  auto memo = std::make_unique<MemoView>();
  memo->name = "Tagged";
  memo->left = 20.3;
  memo->top = 30.2;
  memo->width = 300.5;
  memo->height = 40.1;
  memo->text = u"<b>Tagged</b> text that takes the picture road";
  memo->allow_html_tags = true;
  memo->color = kClSilver;
  memo->underlines = true;
  memo->frame.typ = kFtAll;
  memo->frame.SetAll(3, kClRed, FrameStyle::kSolid);
  return memo;
}

TEST_F(UnsteeredExportTest, AFramedViewsImageIsTheUnframedViewsAndTheViewIsLeftAlone) {
  struct Road {
    const char* name;
    std::function<std::unique_ptr<View>()> make;
    ViewPainter* painter;
    double frame_width;
    const char* stroke;  // the frame's line width in points
  };
  const Road roads[] = {{"picture, raster painter", [] { return FramedPicture(); }, &raster_, 2.5, "1.88 w\r\n"},
                        {"picture, Qt painter", [] { return FramedPicture(); }, &qt_, 2.5, "1.88 w\r\n"},
                        {"tagged memo, Qt painter", [] { return FramedTaggedMemo(); }, &qt_, 3, "2.25 w\r\n"}};
  exporter_.settings().compressed = false;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    View& framed = OnePage(road.make());
    const std::string with_frame = Export(*road.painter);
    ASSERT_NE(with_frame.find("/Subtype /Image"), std::string::npos);
    // The view after the export: nothing of it was changed, not even for a while.
    EXPECT_EQ(framed.frame.width, road.frame_width);
    EXPECT_EQ(framed.frame.typ, unsigned{kFtAll});

    std::unique_ptr<View> plain = road.make();
    plain->frame.width = 0;
    OnePage(std::move(plain));
    const std::string without_frame = Export(*road.painter);
    EXPECT_TRUE(ImageBytes(with_frame) == ImageBytes(without_frame));
    // The frame is stroked over the image instead, from the view's own frame.
    EXPECT_NE(with_frame.find(road.stroke), std::string::npos);
    EXPECT_NE(with_frame, without_frame);
  }
}

// report-pdf paints bar codes without Qt: its documents stay byte for byte those
// the Qt painter made, at the screen and at the print resolution.
TEST_F(UnsteeredExportTest, ABarCodesDocumentIsTheSameFromEitherPainter) {
  struct Code {
    const char16_t* text;
    double left, top, width, height;
    Color fill;
  };
  const Code codes[] = {{u"CERT-0042/B", 20.37, 40.61, 300.3, 80.45, kClWhite},
                        {u"Kestrolux", 33.5, 12.25, 180.75, 44.5, kClNone},
                        {u"a b~c{}", 7.77, 300.1, 99.9, 20.2, kClYellow}};
  for (const bool print_optimized : {false, true}) {
    for (const Code& c : codes) {
      SCOPED_TRACE(std::string(print_optimized ? "print, " : "screen, ") + std::to_string(&c - codes));
      auto view = std::make_unique<BarCodeView>();
      view->name = "Code";
      view->text = c.text;
      view->left = c.left;
      view->top = c.top;
      view->width = c.width;
      view->height = c.height;
      view->color = c.fill;
      view->frame.typ = kFtAll;
      view->frame.SetAll(1, kClBlack, FrameStyle::kSolid);
      OnePage(std::move(view));
      // Each document from a writer of its own, as report-pdf writes it: a writer
      // numbers its images on from the documents it wrote before.
      std::string documents[2];
      ViewPainter* const painters[2] = {&qt_, &raster_};
      for (int i = 0; i < 2; ++i) {
        pdf::PdfExport writer;
        writer.filter().show_dialog = false;
        writer.new_guid_text = exporter_.new_guid_text;
        writer.clock = exporter_.clock;
        writer.settings().print_optimized = print_optimized;
        writer.painter = painters[i];
        std::ostringstream out;
        writer.filter().stream = &out;
        std::string error;
        ExportEnvironment env;
        env.show_error = [&](const std::string&, const std::string& text) { error = text; };
        ASSERT_TRUE(ExportReport(report_, writer, env)) << error;
        documents[i] = out.str();
      }
      ASSERT_NE(documents[0].find("/Subtype /Image"), std::string::npos);
      EXPECT_TRUE(documents[1] == documents[0]);
    }
  }
}

TEST_F(UnsteeredExportTest, AHighlightedMemoIsWrittenInTheHighlightsFontAndKeepsItsOwn) {
  exporter_.settings().compressed = false;
  auto make = [] {
    auto memo = std::make_unique<MemoView>();
    memo->name = "Hot";
    memo->left = 20.3;
    memo->top = 30.2;
    memo->width = 300.5;
    memo->height = 40.1;
    memo->text = u"Highlighted";
    memo->color = kClSilver;
    memo->font.height = -16;
    memo->frame.typ = kFtAll;
    memo->frame.SetAll(1, kClBlack, FrameStyle::kSolid);
    return memo;
  };
  auto hot = make();
  hot->highlight.active = true;
  hot->highlight.has_font = true;
  hot->highlight.font.height = -19;
  hot->highlight.font.style = kFsBold | kFsItalic;
  hot->highlight.font.color = kClRed;
  hot->highlight.color = kClYellow;
  const ReportFont own_font = hot->font;
  MemoView& highlighted = OnePage(std::move(hot));
  const std::string first = Export(qt_);
  // The memo keeps its font and fill, so a second export (or the preview) sees what the report says.
  EXPECT_EQ(highlighted.font.height, own_font.height);
  EXPECT_EQ(highlighted.font.style, own_font.style);
  EXPECT_EQ(highlighted.font.color, own_font.color);
  EXPECT_EQ(highlighted.color, kClSilver);
  EXPECT_EQ(Export(qt_), first);

  // The same as a memo designed in the highlight's font and fill.
  auto designed = make();
  designed->font = highlighted.highlight.font;
  designed->color = kClYellow;
  OnePage(std::move(designed));
  EXPECT_EQ(Export(qt_), first);
  EXPECT_NE(first.find("1.00 1.00 0.00 rg\r\n"), std::string::npos);  // the highlight's fill
  EXPECT_NE(first.find("Arial,BoldItalic"), std::string::npos);
}

}  // namespace
}  // namespace kx::report::render
