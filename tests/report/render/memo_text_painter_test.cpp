// Memo text painted with QPainter lands where the layout object and the shared
// placement put each line, the same places the PDF writer uses.

#include "report/render/memo_text_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "report/draw_text.h"
#include "report/memo_fit.h"
#include "report/memo_layout.h"

namespace kx::report::render {
namespace {

struct Ink {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  int pixels = 0;
};

// Dark pixels inside a band of rows.
Ink InkIn(const QImage& image, int y0, int y1) {
  Ink ink;
  for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ++ink.pixels;
      }
    }
  }
  return ink;
}

MemoView Memo(HAlign align, std::u16string text) {
  MemoView m;
  m.abs_left = m.left = 20;
  m.abs_top = m.top = 10;
  m.width = 300;
  m.height = 200;
  m.font.name = u"Arial";
  m.font.height = -20;
  m.h_align = align;
  m.text = std::move(text);
  return m;
}

QImage Paint(const MemoView& m) {
  QImage image(400, 260, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintMemoText(painter, m, QRectF(m.abs_left, m.abs_top, m.width, m.height), 1, 1);
  painter.end();
  return image;
}

struct Expected {
  double x, y, w;
};

std::vector<Expected> Placement(const MemoView& m, double& lh) {
  DrawText& text = DrawText::Shared();
  DrawTextLock lock(text);
  LayOutMemo(text, m);
  lh = text.LineHeight();
  const auto lines = text.lines();
  const MemoPlacement<double> place{m, lh, static_cast<int>(lines.size())};
  std::vector<Expected> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text.SetText(std::vector<std::u16string>{lines[i]});
    const double w = text.CalcWidth();
    const auto pos = place.Unrotated(static_cast<int>(i), w);
    out.push_back({pos.x, pos.y, w});
  }
  return out;
}

TEST(MemoTextPainterTest, EveryWrappedLineSitsInItsSlot) {
  for (auto align : {HAlign::kLeft, HAlign::kCenter, HAlign::kRight}) {
    const MemoView m = Memo(align, u"Pack my box with five dozen liquor jugs and then quickly leave");
    double lh = 0;
    const auto expected = Placement(m, lh);
    ASSERT_GE(expected.size(), 2u);
    const QImage image = Paint(m);
    for (const auto& line : expected) {
      // Ink of the line lies between its baseline and a cap height above it.
      const Ink ink = InkIn(image, static_cast<int>(line.y - 0.75 * 20), static_cast<int>(line.y + 1));
      ASSERT_GT(ink.pixels, 0);
      EXPECT_NEAR(ink.left, line.x, 3) << int(align);
      EXPECT_NEAR(ink.right, line.x + line.w, 4) << int(align);
      EXPECT_NEAR(ink.bottom, line.y, 2) << int(align);
    }
    // Nothing below the last line.
    EXPECT_EQ(InkIn(image, static_cast<int>(expected.back().y + 6), image.height()).pixels, 0);
  }
}

TEST(MemoTextPainterTest, HtmlBoldDrawsMoreInkAndNoTags) {
  MemoView plain = Memo(HAlign::kLeft, u"Bold words here");
  MemoView html = Memo(HAlign::kLeft, u"<b>Bold words here</b>");
  html.allow_html_tags = true;
  const Ink a = InkIn(Paint(plain), 0, 260);
  const Ink b = InkIn(Paint(html), 0, 260);
  EXPECT_GT(b.pixels, a.pixels * 6 / 5);
  EXPECT_NEAR(a.left, b.left, 2);  // same start; bold side bearings differ a little
  // The tags take no room: the bold text is not wider by the width of "<b>".
  EXPECT_LT(b.right - a.right, 15);
}

TEST(MemoTextPainterTest, ClippedToTheBoxGrownByTheFrame) {
  MemoView m = Memo(HAlign::kLeft, u"A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ\r\nK\r\nL");
  m.height = 60;
  const QImage image = Paint(m);
  EXPECT_GT(InkIn(image, 0, 71).pixels, 0);
  EXPECT_EQ(InkIn(image, 71, image.height()).pixels, 0);
}

// A name too long for its box, set with "fit": "shrink": all its ink inside the box
// with room to spare (clipping would cut it at the box's edge), where the shared fit
// and placement put its lines (centred by their advances, not their ink).
TEST(MemoTextPainterTest, ShrunkNameDrawsAllItsInkInsideTheBox) {
  for (const std::u16string& name :
       {std::u16string(u"ALEXANDRA KONSTANTINOPOULOU-PAPADIMITRIOU"),
        std::u16string(u"WOLFESCHLEGELSTEINHAUSENBERGERDORFFWELCHEVORALTERNWARENGEWIS"),
        std::u16string(u"PABLO DIEGO JOSE FRANCISCO DE PAULA JUAN NEPOMUCENO MARIA DE LOS REMEDIOS CIPRIANO DE LA "
                       u"SANTISIMA TRINIDAD RUIZ PICASSO")}) {
    MemoView m = Memo(HAlign::kCenter, name);
    m.width = 360;
    m.height = 37.7953;
    m.font.height = -24;
    m.font.style = kFsBold;
    m.fit = TextFit::kShrink;
    std::vector<Expected> expected;
    double scale = 1;
    {
      DrawText& text = DrawText::Shared();
      DrawTextLock lock(text);
      const MemoFit fit = LayOutFittedMemo(text, m);
      EXPECT_TRUE(fit.shrunk());
      scale = fit.scale;
      const auto lines = text.lines();
      const MemoPlacement<double> place{m, text.LineHeight(), static_cast<int>(lines.size())};
      for (std::size_t i = 0; i < lines.size(); ++i) {
        text.SetText(std::vector<std::u16string>{lines[i]});
        const double w = text.CalcWidth();
        const auto pos = place.Unrotated(static_cast<int>(i), w);
        expected.push_back({pos.x, pos.y, w});
      }
    }
    const QImage image = Paint(m);
    const Ink ink = InkIn(image, 0, image.height());
    ASSERT_GT(ink.pixels, 0);
    const std::string which(name.begin(), name.end());
    EXPECT_GE(ink.left, m.abs_left + 1) << which;
    EXPECT_LE(ink.right, m.abs_left + m.width - 2) << which;
    EXPECT_GE(ink.top, m.abs_top + 1) << which;
    EXPECT_LE(ink.bottom, m.abs_top + m.height - 1) << which;
    for (const auto& line : expected) {
      // Capitals between the baseline and their height above it.
      const Ink row = InkIn(image, static_cast<int>(line.y - 0.75 * 24 * scale), static_cast<int>(line.y + 1));
      ASSERT_GT(row.pixels, 0) << which;
      EXPECT_NEAR(row.left, line.x, 2) << which;
      EXPECT_NEAR(row.right, line.x + line.w, 3) << which;
    }
  }
}

}  // namespace
}  // namespace kx::report::render
