/*
 * Paints each kind of report view onto a QPainter: fills, frames with drop shadows, pictures and
 * bar codes, mapping the report's brush and frame styles onto Qt's. Every box goes through
 * SnapRect first, so fills, frame lines, picture pixels and bars land on the same whole-pixel
 * edges. PaintPicture takes its decoded and scaled picture from the PictureCache the caller passes
 * in, and can ask it for just the rows a band-shaped device will show. Problems come back as
 * return values, a PictureFailure or a problem text, rather than as exceptions.
 */
#include "report/render/view_paint.h"

#include <QImage>
#include <QPen>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "report/picture_fit.h"
#include "report/qr_symbol.h"
#include "report/raster/picture_source.h"
#include "report/code128.h"

namespace kx::report::render {

namespace {

Qt::BrushStyle ToQtBrush(BrushStyle style) {
  switch (style) {
    case BrushStyle::kSolid:
      return Qt::SolidPattern;
    case BrushStyle::kClear:
      return Qt::NoBrush;
    case BrushStyle::kHorizontal:
      return Qt::HorPattern;
    case BrushStyle::kVertical:
      return Qt::VerPattern;
    case BrushStyle::kFDiagonal:
      return Qt::FDiagPattern;
    case BrushStyle::kBDiagonal:
      return Qt::BDiagPattern;
    case BrushStyle::kCross:
      return Qt::CrossPattern;
    case BrushStyle::kDiagCross:
      return Qt::DiagCrossPattern;
  }
  return Qt::NoBrush;
}

Qt::PenStyle ToQtPen(FrameStyle style) {
  switch (style) {
    case FrameStyle::kDash:
      return Qt::DashLine;
    case FrameStyle::kDot:
    case FrameStyle::kAltDot:
      return Qt::DotLine;
    case FrameStyle::kDashDot:
      return Qt::DashDotLine;
    case FrameStyle::kDashDotDot:
      return Qt::DashDotDotLine;
    case FrameStyle::kSolid:
    case FrameStyle::kDouble:
    case FrameStyle::kSquare:
      break;
  }
  return Qt::SolidLine;
}

QImage::Format PictureFormatFor(const QPainter& painter) {
  // Drawn 1:1 into a 24-bit bitmap, a 24-bit picture is a plain copy of rows.
  const auto* image = dynamic_cast<const QImage*>(painter.device());
  // A printer, a widget or any other device that is not an image, and any image of another format,
  // gets 32-bit pixels.
  if (image && image->format() == QImage::Format_RGB888) return QImage::Format_RGB888;
  return QImage::Format_RGB32;
}

// The rows of `pixels` (first, count, from its top) that reach the painter's
// device, when the painter only shifts by whole pixels; none otherwise.
std::optional<std::pair<int, int>> RowsOnDevice(const QPainter& painter, const QRect& pixels) {
  const QTransform t = painter.combinedTransform();
  // Only a pure translation by a whole number of pixels maps picture rows one to one onto device
  // rows; scaling, rotation, a fractional shift or a painter without a device give no row range.
  if (t.type() > QTransform::TxTranslate || !painter.device() || t.dy() != std::floor(t.dy())) return std::nullopt;
  const int shift = static_cast<int>(t.dy());
  const int first = std::clamp(-shift - pixels.top(), 0, pixels.height());
  // Example: translated by -100 (a band starting 100 pixels down), a picture at top 80 and 50 rows
  // high on a 64-row device gives first = 20 and end = min(64 + 100 - 80, 50) = 50, so picture
  // rows 20 to 49 reach device rows 0 to 29.
  const int end = std::clamp(painter.device()->height() - shift - pixels.top(), first, pixels.height());
  return std::make_pair(first, end - first);
}

// Edges rounded to whole pixels, each from the same exact grid as the PDF's, so
// neighbouring modules meet without a gap.
std::string PaintQrCode(QPainter& painter, const BarCodeView& view, const QRectF& box) {
  // A hatch under a symbol would only stop it being read: every brush but clear fills.
  if (view.color != kClNone && view.brush_style != BrushStyle::kClear) {
    // The fill is painted before encoding, so a text that cannot be encoded still leaves the fill.
    painter.fillRect(SnapRect(box), ToQColor(view.color));
  }
  const QrEncoding encoding = EncodeQr(view.text, view.error_correction, view.version);
  if (!encoding.problem.empty()) return encoding.problem;
  const QrPlacement place = PlaceQr(encoding.symbol, view.quiet_zone, box.x(), box.y(), box.width(), box.height());
  if (!(place.module > 0)) return {};
  // Each edge is rounded from its exact grid position rather than by adding rounded widths, so a
  // run ends exactly where the next module starts: with a module of 2.5 from 0, columns 1 and 3
  // fall on pixels 3 and 8, giving a two-module run 5 pixels wide.
  const auto x = [&](int column) { return static_cast<int>(std::lround(place.left + column * place.module)); };
  const auto y = [&](int row) { return static_cast<int>(std::lround(place.top + row * place.module)); };
  for (const QrRun& run : DarkRuns(encoding.symbol)) {
    const int left = x(run.column), top = y(run.row);
    painter.fillRect(QRect(left, top, x(run.column + run.length) - left, y(run.row + 1) - top), Qt::black);
  }
  return {};
}

}  // namespace

QColor ToQColor(Color color) {
  const std::uint32_t rgb = ColorToRgb(color);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

QRect SnapRect(const QRectF& box) {
  const raster::PixelRect r = raster::Snap(box.x(), box.y(), box.width(), box.height());
  return QRect(r.left, r.top, r.width(), r.height());
}

void PaintFill(QPainter& painter, const View& view, const QRectF& box) {
  if (view.color == kClNone) return;
  const Qt::BrushStyle style = ToQtBrush(view.brush_style);
  if (style == Qt::NoBrush) return;
  painter.fillRect(SnapRect(box), QBrush(ToQColor(view.color), style));
}

void PaintFrame(QPainter& painter, const View& view, const QRectF& box, double scale_x, double scale_y) {
  const Frame& frame = view.frame;
  // A width that is zero, negative or NaN skips the shadow as well as the sides.
  if (!(frame.width > 0)) return;
  const QRect r = SnapRect(box);
  if (frame.drop_shadow && frame.shadow_color != kClNone) {
    const int sw = static_cast<int>(std::lround(frame.shadow_width * scale_x));
    const int sh = static_cast<int>(std::lround(frame.shadow_width * scale_y));
    // QRect::right() is the last pixel column, so right() + 1 is the first one outside; for a box
    // (10, 10, 100, 50) and a shadow of 4 at scale 1 the strips are (110, 14, 4, 50) and (14, 60,
    // 100, 4).
    painter.fillRect(QRect(r.right() + 1, r.top() + sh, sw, r.height()), ToQColor(frame.shadow_color));
    painter.fillRect(QRect(r.left() + sw, r.bottom() + 1, r.width(), sh), ToQColor(frame.shadow_color));
  }
  if (frame.typ == 0 || frame.color == kClNone) return;
  struct Side {
    unsigned bit;
    const FrameLine& line;
    QLineF edge;
    double scale;
  };
  const QRectF b(r);
  const Side sides[] = {
      {kFtTop, frame.top_line, QLineF(b.topLeft(), b.topRight()), scale_y},
      {kFtRight, frame.right_line, QLineF(b.topRight(), b.bottomRight()), scale_x},
      {kFtBottom, frame.bottom_line, QLineF(b.bottomLeft(), b.bottomRight()), scale_y},
      {kFtLeft, frame.left_line, QLineF(b.topLeft(), b.bottomLeft()), scale_x},
  };
  painter.save();
  for (const Side& side : sides) {
    if (!(frame.typ & side.bit) || side.line.color == kClNone) continue;
    // Horizontal sides scale their width by scale_y and vertical ones by scale_x, never below one
    // device pixel; the square cap extends each end by half the width so the sides meet at the
    // corners.
    QPen pen(ToQColor(side.line.color), std::max(1.0, side.line.width * side.scale), ToQtPen(side.line.style),
             Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLine(side.edge);
  }
  painter.restore();
}

PictureFailure PaintPicture(QPainter& painter, const PictureView& view, const QRectF& box, double scale_x,
                            double scale_y, PictureCache& cache, bool by_rows) {
  const bool has_bytes = view.picture && !view.picture->empty();
  const QSize natural = has_bytes ? cache.NaturalSize(view.picture) : QSize();
  // No bytes at all is no failure; bytes whose natural size comes out empty are reported as
  // undecodable.
  if (natural.isEmpty()) {
    PaintFill(painter, view, box);
    return has_bytes ? PictureFailure::kUndecodable : PictureFailure::kNone;
  }

  const DrawnSize drawn = PictureDrawnSize(view, natural.width(), natural.height());
  QRectF target(box.left(), box.top(), drawn.width * scale_x, drawn.height * scale_y);
  if (view.center) target.moveCenter(box.center());
  const QRect pixels = SnapRect(target);
  const QImage::Format format = PictureFormatFor(painter);
  QImage image;
  QPoint at = pixels.topLeft();
  const auto on_device = by_rows ? RowsOnDevice(painter, pixels) : std::nullopt;
  if (on_device && !pixels.isEmpty()) {
    const auto [first, count] = *on_device;
    auto part = cache.ScaledRows(view.picture, pixels.size(), format, first, count);
    // A failed row request falls back to the fill; if the whole-picture request names no cause
    // either, the picture counts as undecodable.
    if (!part.ok) {
      // The whole picture's road tells why (a failure to decode is kept, so this is cheap).
      PictureFailure failure = PictureFailure::kNone;
      cache.Scaled(view.picture, pixels.size(), format, &failure);
      PaintFill(painter, view, box);
      return failure == PictureFailure::kNone ? PictureFailure::kUndecodable : failure;
    }
    image = part.image;  // null when no row is on the device; the fill around still is
    at.ry() += first;
  } else {
    PictureFailure failure = PictureFailure::kNone;
    image = pixels.isEmpty() ? QImage() : cache.Scaled(view.picture, pixels.size(), format, &failure);
    if (image.isNull()) {
      PaintFill(painter, view, box);
      return failure;
    }
  }

  // The picture can reach past the box (at its own size, or centred and larger), so it is clipped
  // to the snapped box.
  const QRect clip = SnapRect(box);
  // A picture with transparency shows what lies under it, so the whole box is filled first.
  if (image.hasAlphaChannel()) {
    PaintFill(painter, view, box);
  } else if (view.color != kClNone) {
    // An opaque picture covers its part of the box: fill only around it.
    const QRegion around = QRegion(clip).subtracted(QRegion(pixels));
    const Qt::BrushStyle style = ToQtBrush(view.brush_style);
    if (style != Qt::NoBrush) {
      const QBrush brush(ToQColor(view.color), style);
      for (const QRect& r : around) painter.fillRect(r, brush);
    }
  }
  // A null image here means no picture row lands on the device; the fill around it has still been
  // painted.
  if (image.isNull()) return PictureFailure::kNone;
  painter.save();
  painter.setClipRect(clip, Qt::IntersectClip);
  painter.drawImage(at, image);
  painter.restore();
  return PictureFailure::kNone;
}

std::string PaintBarCode(QPainter& painter, const BarCodeView& view, const QRectF& box) {
  if (view.symbology == BarCodeSymbology::kQr) return PaintQrCode(painter, view, box);
  PaintFill(painter, view, box);
  std::string problem = Code128BProblem(view.text);
  if (!problem.empty()) return problem;
  const std::vector<int> modules = Code128BModules(view.text);
  int total = 20;  // the quiet zones
  for (int m : modules) total += m;
  const QRect r = SnapRect(box);
  if (r.isEmpty()) return {};
  // Whole pixels per module when there is room keep all bars of one width equal.
  const double module = r.width() >= total ? std::floor(double(r.width()) / total) : double(r.width()) / total;
  const double start = r.left() + (r.width() - module * total) / 2 + 10 * module;
  int at = 0;
  bool bar = true;
  for (int m : modules) {
    if (bar) {
      const int x0 = static_cast<int>(std::lround(start + at * module));
      const int x1 = static_cast<int>(std::lround(start + (at + m) * module));
      painter.fillRect(QRect(x0, r.top(), x1 - x0, r.height()), Qt::black);
    }
    at += m;
    bar = !bar;
  }
  return {};
}

}  // namespace kx::report::render
