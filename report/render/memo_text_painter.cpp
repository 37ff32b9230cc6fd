#include "report/render/memo_text_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPen>
#include <QRawFont>
#include <QString>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/font_face.h"
#include "platform/shaping.h"

#include "report/draw_text.h"
#include "report/memo_fit.h"
#include "report/memo_layout.h"
#include "report/render/view_paint.h"

namespace kx::report::render {
namespace {

// A glyph of a line as the shaping placed it.
struct PlacedGlyph {
  const platform::FontFace* face = nullptr;
  std::uint32_t glyph = 0;
  double x = 0;  // where it is drawn, in 1/1000 em from the line start
  double y = 0;  // upwards
};

struct PlacedLine {
  std::u16string text;
  double x = 0, y = 0;  // baseline start, report pixels (relative to the centre when rotated)
  // The glyphs the PDF writer draws, where it draws them, so that preview, print
  // and PDF show the same text; empty where the text is drawn by Qt (HTML tags).
  bool shaped = false;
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
  // Widths as the layout measures them: kerned, not hinted.
  q.setKerning(true);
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

// Glyphs of a line in the order and at the places the PDF writer puts them; false
// when some run has no face to draw with.
bool PlaceGlyphs(const std::vector<platform::ShapedRun>& runs, std::vector<PlacedGlyph>& glyphs) {
  for (const auto& run : runs) {
    if (run.face == nullptr) return false;
  }
  double pen = 0;
  for (const auto& run : runs) {
    for (const auto& g : run.glyphs) {
      glyphs.push_back({run.face, g.glyph, pen + g.x_offset, double(g.y_offset)});
      pen += g.advance;
    }
  }
  return true;
}

// The face as Qt's own font machinery opens it, when that finds the very same font
// file: a printer then writes its glyphs as text, not as outlines. Invalid otherwise.
QRawFont SystemRawFont(const platform::FontFace& face, int pixel_size) {
  QFont font(QString::fromStdString(face.resolved_family()));
  font.setPixelSize(pixel_size);
  font.setBold(face.request().bold);
  font.setItalic(face.request().italic);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::NoFontMerging);
  QRawFont raw = QRawFont::fromFont(font);
  const std::vector<std::uint8_t> head = face.TableData(0x68656164);  // 'head'
  const QByteArray qt_head = raw.isValid() ? raw.fontTable("head") : QByteArray();
  if (head.empty() || qt_head.size() != static_cast<qsizetype>(head.size()) ||
      !std::equal(head.begin(), head.end(), reinterpret_cast<const std::uint8_t*>(qt_head.constData()))) {
    return QRawFont();
  }
  return raw;
}

const QRawFont& RawFont(const platform::FontFace& face, int pixel_size) {
  // Painting runs on the GUI thread. Never freed: a QRawFont must not outlive the
  // application object, which static destruction would make it do.
  static auto* fonts = new std::map<std::pair<std::string, int>, QRawFont>();
  auto key = std::make_pair(face.file_path() + "#" + std::to_string(face.face_index()), pixel_size);
  auto it = fonts->find(key);
  if (it == fonts->end()) {
    QRawFont raw = SystemRawFont(face, pixel_size);
    if (!raw.isValid() && face.face_index() > 0) {
      // QRawFont loads a collection's first face only: others are handed over alone.
      try {
        const std::vector<std::uint8_t> data = face.FaceData();
        raw.loadFromData(QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
                         pixel_size, QFont::PreferNoHinting);
      } catch (const platform::FontError&) {
        // An unreadable file draws nothing, as a face Qt cannot load does.
      }
    } else if (!raw.isValid()) {
      raw.loadFromFile(QString::fromStdString(face.file_path()), pixel_size, QFont::PreferNoHinting);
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
      points.push_back(QPointF(glyphs[end].x * scale + index * char_spacing * kGlyphScale, -glyphs[end].y * scale));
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
  double fit = 1;  // a shrunk memo's glyphs are drawn at its designed size, scaled
  {
    DrawText& layout = DrawText::Shared();
    DrawTextLock lock(layout);
    fit = LayOutFittedMemo(layout, memo).scale;
    line_height = layout.LineHeight();
    const std::vector<std::u16string> lines = layout.lines();
    const MemoPlacement<double> place{memo, line_height, static_cast<int>(lines.size())};
    layout.SetGaps(0, memo.char_spacing, memo.line_spacing);
    const double cs = memo.h_align == HAlign::kRight ? memo.char_spacing : 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      layout.SetText(std::vector<std::u16string>{lines[i]});
      const double w = layout.CalcWidth();
      PlacedLine line{lines[i], 0, 0, false, {}};
      if (!memo.allow_html_tags) line.shaped = PlaceGlyphs(layout.ShapedLine(lines[i]), line.glyphs);
      if (memo.rotation > 0) {
        const auto pos = place.Rotated(static_cast<int>(i), w);
        line.x = pos.x / 0.75 + cs;
        line.y = -pos.y / 0.75;
      } else {
        const auto pos = place.Unrotated(static_cast<int>(i), w);
        line.x = pos.x + cs;
        line.y = pos.y;
      }
      placed.push_back(std::move(line));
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

  const QFont font = QtFont(memo.font, memo.char_spacing / fit);
  painter.setFont(font);
  painter.setPen(ToQColor(memo.font.color == kClNone ? kClBlack : memo.font.color));
  unsigned html_style = memo.font.style;
  for (const auto& line : placed) {
    painter.save();
    painter.translate(line.x, line.y);
    painter.scale(fit / kGlyphScale, fit / kGlyphScale);
    if (line.shaped) {
      DrawGlyphs(painter, line.glyphs, memo.font, memo.char_spacing / fit);
    } else if (memo.allow_html_tags) {
      DrawHtmlLine(painter, font, html_style, line.text, QPointF(0, 0));
    } else {
      painter.drawText(QPointF(0, 0), ToQString(line.text));
    }
    painter.restore();
  }
}

}  // namespace kx::report::render
