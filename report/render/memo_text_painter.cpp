#include "report/render/memo_text_painter.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPen>
#include <QRawFont>
#include <QString>
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/font_face.h"
#include "platform/shaping.h"

#include "report/draw_text.h"
#include "report/memo_layout.h"
#include "report/render/view_paint.h"

namespace kx::report::render {
namespace {

// A glyph of a line drawn from the shaped runs, for lines that need fallback faces.
struct PlacedGlyph {
  const platform::FontFace* face = nullptr;
  std::uint32_t glyph = 0;
  double x = 0;  // pen position in 1/1000 em from the line start
};

struct PlacedLine {
  std::u16string text;
  double x = 0, y = 0;  // baseline start, report pixels (relative to the centre when rotated)
  // Set when some glyph comes from a fallback face: the glyphs the PDF writer draws,
  // at the advances it writes, so that preview and PDF show the same text.
  std::vector<PlacedGlyph> glyphs;
};

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The PDF writer sets text at the font's whole point size (a 23-pixel font becomes
// 17 points, 22.67 pixels) while lines are measured at the pixel height. QFont pixel
// sizes are whole numbers, so glyphs are drawn from a font kGlyphScale times larger,
// scaled down: at three times, one point is exactly four pixels.
constexpr double kGlyphScale = 3;
constexpr int kScaledPixelsPerPoint = 4;

int ScaledEmPixels(const ReportFont& font) {
  const int size = font.Size();
  return size > 0 ? size * kScaledPixelsPerPoint : static_cast<int>(font.EmPixels() * kGlyphScale);
}

QFont QtFont(const ReportFont& font, double char_spacing) {
  QFont q(ToQString(font.name));
  q.setPixelSize(std::max(1, ScaledEmPixels(font)));
  q.setBold(font.bold());
  q.setItalic(font.italic());
  q.setUnderline(font.style & kFsUnderline);
  q.setStrikeOut(font.style & kFsStrikeOut);
  // Widths as the layout measured them: no kerning, no hinting.
  q.setKerning(false);
  q.setHintingPreference(QFont::PreferNoHinting);
  if (char_spacing != 0) q.setLetterSpacing(QFont::AbsoluteSpacing, char_spacing * kGlyphScale);
  return q;
}

// Draws a line with its HTML style tags applied; the style carries to the next line.
void DrawHtmlLine(QPainter& painter, QFont font, unsigned& style, std::u16string_view line, QPointF at) {
  std::u16string span;
  auto flush = [&] {
    if (span.empty()) return;
    font.setBold(style & kFsBold);
    font.setItalic(style & kFsItalic);
    font.setUnderline(style & kFsUnderline);
    font.setStrikeOut(style & kFsStrikeOut);
    painter.setFont(font);
    const QString text = ToQString(span);
    painter.drawText(at, text);
    at.rx() += QFontMetricsF(font).horizontalAdvance(text);
    span.clear();
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (const std::size_t tag_length = DrawText::TagLength(line, i); tag_length > 0) {
      flush();
      std::u16string tag(line.substr(i + 1, tag_length - 2));
      for (auto& c : tag) c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
      const bool closing = !tag.empty() && tag[0] == u'/';
      if (closing) tag.erase(0, 1);
      unsigned bit = 0;
      if (tag == u"b") bit = kFsBold;
      if (tag == u"i") bit = kFsItalic;
      if (tag == u"u") bit = kFsUnderline;
      if (tag == u"s" || tag == u"strike") bit = kFsStrikeOut;
      style = closing ? (style & ~bit) : (style | bit);
      i += tag_length - 1;
      continue;
    }
    span += line[i];
  }
  flush();
}

// Glyphs of a line in the order and at the places the PDF writer puts them, when
// some run uses a fallback face whose file Qt can load; empty otherwise.
std::vector<PlacedGlyph> FallbackGlyphs(const std::vector<platform::ShapedRun>& runs, const platform::FontFace& own) {
  std::vector<PlacedGlyph> glyphs;
  bool fallback = false;
  for (const auto& run : runs) {
    if (run.face == nullptr) return {};
    if (run.face != &own) {
      fallback = true;
    }
  }
  if (!fallback) return {};
  double x = 0;
  for (const auto& run : runs) {
    for (const auto& g : run.glyphs) {
      glyphs.push_back({run.face, g.glyph, x});
      x += g.advance;
    }
  }
  return glyphs;
}

const QRawFont& RawFont(const platform::FontFace& face, int pixel_size) {
  // Painting runs on the GUI thread. Never freed: a QRawFont must not outlive the
  // application object, which static destruction would make it do.
  static auto* fonts = new std::map<std::tuple<std::string, int, int>, QRawFont>();
  auto key = std::make_tuple(face.file_path(), face.face_index(), pixel_size);
  auto it = fonts->find(key);
  if (it == fonts->end()) {
    QRawFont raw;
    if (face.face_index() == 0) {
      raw = QRawFont(QString::fromStdString(face.file_path()), pixel_size, QFont::PreferNoHinting);
    } else {
      // QRawFont loads a collection's first face only: a later one is handed over alone.
      std::vector<std::uint8_t> data;
      try {
        data = face.FaceData();
      } catch (const platform::FontError&) {
        // left empty: an invalid raw font draws nothing, as for an unreadable file
      }
      raw = QRawFont(QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
                     pixel_size, QFont::PreferNoHinting);
    }
    it = fonts->emplace(std::move(key), std::move(raw)).first;
  }
  return it->second;
}

// Draws the glyphs at the baseline origin, grouped by face.
void DrawGlyphs(QPainter& painter, const std::vector<PlacedGlyph>& glyphs, const ReportFont& font,
                double char_spacing) {
  const int pixels = std::max(1, ScaledEmPixels(font));
  const double scale = pixels / 1000.0;
  std::size_t i = 0;
  int index = 0;  // glyphs drawn before, for the character spacing
  while (i < glyphs.size()) {
    std::size_t end = i;
    QVector<quint32> ids;
    QVector<QPointF> points;
    while (end < glyphs.size() && glyphs[end].face == glyphs[i].face) {
      ids.push_back(glyphs[end].glyph);
      points.push_back(QPointF(glyphs[end].x * scale + index * char_spacing * kGlyphScale, 0));
      ++end;
      ++index;
    }
    QGlyphRun run;
    run.setRawFont(RawFont(*glyphs[i].face, pixels));
    run.setGlyphIndexes(ids);
    run.setPositions(points);
    run.setUnderline(font.style & kFsUnderline);
    run.setStrikeOut(font.style & kFsStrikeOut);
    painter.drawGlyphRun(QPointF(0, 0), run);
    i = end;
  }
}

}  // namespace

void PaintMemoText(QPainter& painter, const MemoView& original, const QRectF& box, double scale_x, double scale_y) {
  MemoView memo = original;
  if (memo.highlight.active && memo.highlight.has_font) memo.font = memo.highlight.font;

  std::vector<PlacedLine> placed;
  double line_height = 0;
  {
    DrawText& layout = DrawText::Shared();
    DrawTextLock lock(layout);
    LayOutMemo(layout, memo);
    line_height = layout.LineHeight();
    const std::vector<std::u16string> lines = layout.lines();
    const MemoPlacement<double> place{memo, line_height, static_cast<int>(lines.size())};
    layout.SetGaps(0, memo.char_spacing, memo.line_spacing);
    const double cs = memo.h_align == HAlign::kRight ? memo.char_spacing : 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      layout.SetText(std::vector<std::u16string>{lines[i]});
      const double w = layout.CalcWidth();
      std::vector<PlacedGlyph> glyphs;
      if (!memo.allow_html_tags) glyphs = FallbackGlyphs(layout.ShapedLine(lines[i]), layout.Face());
      if (memo.rotation > 0) {
        const auto pos = place.Rotated(static_cast<int>(i), w);
        placed.push_back({lines[i], pos.x / 0.75 + cs, -pos.y / 0.75, std::move(glyphs)});
      } else {
        const auto pos = place.Unrotated(static_cast<int>(i), w);
        placed.push_back({lines[i], pos.x + cs, pos.y, std::move(glyphs)});
      }
    }
  }

  // From here on, report pixels of the page.
  painter.translate(box.left() - memo.abs_left * scale_x, box.top() - memo.abs_top * scale_y);
  painter.scale(scale_x, scale_y);
  const double fw = memo.frame.width;
  painter.setClipRect(QRectF(memo.abs_left - fw, memo.abs_top - fw, memo.width + 2 * fw, memo.height + 2 * fw),
                      Qt::IntersectClip);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setLayoutDirection(memo.rtl_reading ? Qt::RightToLeft : Qt::LeftToRight);

  if (memo.rotation > 0) {
    const auto centre = MemoPlacement<double>{memo, line_height, 0}.RotationCentre();
    painter.translate(centre.x, centre.y);
    painter.rotate(-memo.rotation);  // anticlockwise on the page
  }

  if (memo.underlines && line_height > 0) {
    const double right = memo.abs_left + memo.width - (memo.frame.drop_shadow ? memo.frame.shadow_width : 0);
    painter.setPen(QPen(ToQColor(memo.frame.color), fw));
    const int rules = static_cast<int>(memo.height / line_height);
    for (int k = 1; k <= rules; ++k) {
      const double y = memo.abs_top + memo.gap_y + 1 + k * line_height;
      painter.drawLine(QPointF(memo.abs_left, y), QPointF(right, y));
    }
  }

  const QFont font = QtFont(memo.font, memo.char_spacing);
  painter.setFont(font);
  painter.setPen(ToQColor(memo.font.color == kClNone ? kClBlack : memo.font.color));
  unsigned html_style = memo.font.style;
  for (const auto& line : placed) {
    painter.save();
    painter.translate(line.x, line.y);
    painter.scale(1 / kGlyphScale, 1 / kGlyphScale);
    if (!line.glyphs.empty()) {
      DrawGlyphs(painter, line.glyphs, memo.font, memo.char_spacing);
    } else if (memo.allow_html_tags) {
      DrawHtmlLine(painter, font, html_style, line.text, QPointF(0, 0));
    } else {
      painter.drawText(QPointF(0, 0), ToQString(line.text));
    }
    painter.restore();
  }
}

}  // namespace kx::report::render
