// Draws the certificate's background artwork: a border, the heading, the Kestrolux name,
// a seal and a signature line, leaving free the two boxes where the report prints the
// recipient's name and the grant date.
//
//   kx-draw-certificate-background OUT.jpg
//
// The picture is 3000 x 2250 pixels at 300 dpi, a baseline colour JPEG. The template
// places it 2.53 mm / 2.76 mm into the printable area and scales it by 718.11023622 / 2250,
// so the name box (50.26 mm, 69 mm, 159 x 10 mm) falls on pixels x 565..2448, y 784..903
// and the date box (top 107 mm) on y 1234..1353.

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRectF>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 2250;
// 96 pixels per inch divided by 25.4 mm; it turns the header's millimetres into report pixels.
constexpr double kPixelsPerMm = 3.77953;
// One artwork pixel in report pixels: 2250 artwork rows span 718.11 report pixels, that is 190 mm.
constexpr double kScale = 718.11023622 / 2250.0;
// 9.565 / 3.77953 is the 2.53 mm left offset, and 10.435 / 3.77953 below is the 2.76 mm top
// offset.
constexpr double kPictureLeft = 9.56521739;
constexpr double kPictureTop = 10.43478261;

const QColor kPaper(0xFB, 0xF7, 0xEC);
const QColor kNavy(0x1F, 0x2E, 0x4F);
const QColor kGold(0xB8, 0x8A, 0x2E);
const QColor kLightGold(0xE3, 0xC7, 0x7A);
const QColor kInk(0x2B, 0x2B, 0x2B);
const QColor kRibbon(0x9E, 0x1B, 0x32);

// A report box (left, top, width, height in report pixels of the printable area) on the artwork.
QRectF BoxOnArtwork(double left, double top, double width, double height) {
  // Subtracts the picture's offset and divides by the scale. Name box left: 50.26 mm is 189.96 px;
  // minus 9.57 is 180.39; divided by 0.31916 gives 565.2.
  return QRectF((left - kPictureLeft) / kScale, (top - kPictureTop) / kScale, width / kScale, height / kScale);
}

QFont Serif(double pixel_size, int weight = QFont::Normal, bool italic = false) {
  QFont font(QStringLiteral("Liberation Serif"));
  font.setStyleHint(QFont::Serif);
  // The size is truncated to whole pixels; every caller passes a whole number.
  font.setPixelSize(static_cast<int>(pixel_size));
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(italic);
  return font;
}

// Centres text across the full image width and vertically within the band y_top..y_top+height.
// Letter spacing is set on a copy of the font, and only when positive.
void CenteredText(QPainter& p, double y_top, double height, const QString& text, const QFont& font, const QColor& color,
                  double letter_spacing = 0) {
  QFont f = font;
  if (letter_spacing > 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
  p.setFont(f);
  p.setPen(color);
  p.drawText(QRectF(0, y_top, kWidth, height), Qt::AlignHCenter | Qt::AlignVCenter, text);
}

void DrawBorder(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  // A 28 px pen centred on the 70 px inset covers pixels 56 to 84 from each edge.
  p.setPen(QPen(kNavy, 28, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawRect(QRectF(70, 70, kWidth - 140, kHeight - 140));
  p.setPen(QPen(kGold, 8));
  p.drawRect(QRectF(118, 118, kWidth - 236, kHeight - 236));
  p.setPen(QPen(kGold, 3));
  p.drawRect(QRectF(140, 140, kWidth - 280, kHeight - 280));

  // A band of interlaced waves between the gold lines, drawn along each side.
  p.setPen(QPen(kLightGold, 3));
  // Two sine traces in opposite phase, each of amplitude 6 px and period 72 px (the argument
  // reaches 2π at t = 72), sampled every 4 px. Rows at 129 px sit between the gold lines at 118
  // and 140.
  const auto wave_row = [&](double x0, double y0, double length, bool horizontal) {
    for (int phase = 0; phase < 2; ++phase) {
      QPainterPath path;
      for (double t = 0; t <= length; t += 4) {
        const double offset = 6 * std::sin((t / 36.0) * M_PI + phase * M_PI);
        const QPointF point = horizontal ? QPointF(x0 + t, y0 + offset) : QPointF(x0 + offset, y0 + t);
        if (t == 0) {
          path.moveTo(point);
        } else {
          path.lineTo(point);
        }
      }
      p.drawPath(path);
    }
  };
  // The horizontal rows run from x 160 to kWidth - 160.
  wave_row(160, 129, kWidth - 320, true);
  wave_row(160, kHeight - 129, kWidth - 320, true);
  wave_row(129, 160, kHeight - 320, false);
  wave_row(kWidth - 129, 160, kHeight - 320, false);

  // Corner ornaments: a gold diamond on a navy square.
  for (const QPointF corner : {QPointF(84, 84), QPointF(kWidth - 84, 84), QPointF(84, kHeight - 84),
                               QPointF(kWidth - 84, kHeight - 84)}) {
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    // A 120 px square centred 84 px from each edge, spanning 24 to 144, covers where the border
    // lines meet.
    p.drawRect(QRectF(corner.x() - 60, corner.y() - 60, 120, 120));
    QPainterPath diamond;
    diamond.moveTo(corner.x(), corner.y() - 48);
    diamond.lineTo(corner.x() + 48, corner.y());
    diamond.lineTo(corner.x(), corner.y() + 48);
    diamond.lineTo(corner.x() - 48, corner.y());
    diamond.closeSubpath();
    p.setBrush(kGold);
    p.drawPath(diamond);
    p.setBrush(kPaper);
    // A paper-coloured dot of radius 12 in the diamond's centre.
    p.drawEllipse(corner, 12, 12);
  }
}

// Two gold lines leave an 80 px gap around the centre for a diamond 44 px wide. The call with
// half_width 520 draws x 980..1460 and 1540..2020.
void DrawFlourish(QPainter& p, double y, double half_width) {
  const double cx = kWidth / 2.0;
  p.setPen(QPen(kGold, 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(cx - half_width, y), QPointF(cx - 40, y));
  p.drawLine(QPointF(cx + 40, y), QPointF(cx + half_width, y));
  p.setPen(Qt::NoPen);
  p.setBrush(kGold);
  QPainterPath diamond;
  diamond.moveTo(cx, y - 22);
  diamond.lineTo(cx + 22, y);
  diamond.lineTo(cx, y + 22);
  diamond.lineTo(cx - 22, y);
  diamond.closeSubpath();
  p.drawPath(diamond);
}

void DrawSeal(QPainter& p, QPointF c) {
  // Ribbons first, so the seal covers their tops.
  p.setPen(Qt::NoPen);
  p.setBrush(kRibbon);
  // side mirrors each ribbon about the seal's vertical axis.
  for (const int side : {-1, 1}) {
    QPainterPath ribbon;
    ribbon.moveTo(c.x() + side * 40, c.y() + 120);
    ribbon.lineTo(c.x() + side * 150, c.y() + 340);
    ribbon.lineTo(c.x() + side * 100, c.y() + 305);
    ribbon.lineTo(c.x() + side * 70, c.y() + 365);
    ribbon.lineTo(c.x() + side * -30, c.y() + 150);
    ribbon.closeSubpath();
    p.drawPath(ribbon);
  }
  // A serrated gold rim.
  QPainterPath star;
  const int points = 36;
  // 72 vertices 5 degrees apart, alternating radii 235 and 210, give 36 teeth.
  for (int i = 0; i < points * 2; ++i) {
    const double radius = (i % 2 == 0) ? 235 : 210;
    const double angle = M_PI * i / points;
    const QPointF q(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    if (i == 0) {
      star.moveTo(q);
    } else {
      star.lineTo(q);
    }
  }
  star.closeSubpath();
  // The focal point sits 70 px up and left of the centre, so the light shade is offset there and
  // the rim ends in plain gold.
  QRadialGradient shine(c, 235, QPointF(c.x() - 70, c.y() - 70));
  shine.setColorAt(0, kLightGold);
  shine.setColorAt(1, kGold);
  p.setBrush(shine);
  p.drawPath(star);
  p.setBrush(Qt::NoBrush);
  // Two paper rings, radius 180 then 160, frame the text drawn inside.
  p.setPen(QPen(kPaper, 6));
  p.drawEllipse(c, 180, 180);
  p.setPen(QPen(kPaper, 3));
  p.drawEllipse(c, 160, 160);

  p.setPen(kPaper);
  QFont small = Serif(30, QFont::Bold);
  small.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  p.setFont(small);
  p.drawText(QRectF(c.x() - 160, c.y() - 110, 320, 50), Qt::AlignCenter, QStringLiteral("SEAL OF"));
  p.drawText(QRectF(c.x() - 160, c.y() + 60, 320, 50), Qt::AlignCenter, QStringLiteral("EXCELLENCE"));
  p.setFont(Serif(46, QFont::Bold));
  p.drawText(QRectF(c.x() - 170, c.y() - 45, 340, 90), Qt::AlignCenter, QStringLiteral("KESTROLUX"));
}

// Draws a stroke above a rule at y from left to right, then a title and a name in 60 px rows
// starting 16 and 76 px below the rule.
void DrawSignature(QPainter& p, double left, double right, double y) {
  // A hand-written stroke above the line.
  QPainterPath stroke;
  stroke.moveTo(left + 60, y - 40);
  stroke.cubicTo(left + 120, y - 170, left + 170, y - 150, left + 150, y - 60);
  stroke.cubicTo(left + 140, y - 10, left + 230, y - 130, left + 280, y - 90);
  stroke.cubicTo(left + 320, y - 55, left + 340, y - 140, left + 400, y - 100);
  stroke.cubicTo(left + 450, y - 70, left + 480, y - 60, left + 560, y - 120);
  // Only this end point follows right; every other point is an offset from left.
  stroke.cubicTo(left + 600, y - 150, left + 620, y - 70, right - 60, y - 80);
  p.setPen(QPen(kNavy, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(stroke);

  p.setPen(QPen(kInk, 4));
  p.drawLine(QPointF(left, y), QPointF(right, y));
  p.setFont(Serif(46));
  p.setPen(kInk);
  p.drawText(QRectF(left, y + 16, right - left, 60), Qt::AlignHCenter | Qt::AlignTop,
             QStringLiteral("Director of Certification"));
  p.setFont(Serif(40, QFont::Normal, true));
  p.drawText(QRectF(left, y + 76, right - left, 60), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Kestrolux"));
}

// True when every pixel of the rectangle has the paper colour: the report prints there.
bool IsPlainPaper(const QImage& image, const QRectF& box) {
  // toAlignedRect rounds outward to whole pixels, and the loops clamp to the image, so only the
  // part of the box inside the image is checked.
  const QRect r = box.toAlignedRect();
  for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y) {
    for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
      // An exact colour match, so even faint antialiased pixels from nearby drawing count as
      // covering the box.
      if (image.pixelColor(x, y) != kPaper) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is set only when none is given. The application object exists before
  // any font or text drawing.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.jpg\n", argv[0]);
    return 2;
  }

  // Filling with paper makes every unpainted pixel exactly kPaper, which IsPlainPaper depends on.
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(kPaper);
  // 300 / 0.0254 = 11811.02, rounded to 11811 dots per metre.
  image.setDotsPerMeterX(static_cast<int>(std::lround(300 / 0.0254)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(300 / 0.0254)));

  // Gives x 565..2448 and y 784..903, as in the header.
  const QRectF name_box = BoxOnArtwork(50.26 * kPixelsPerMm, 69.0 * kPixelsPerMm, 159 * kPixelsPerMm, 10 * kPixelsPerMm);
  // Top 107 mm is 404.41 px; minus 10.43 is 393.98; divided by 0.31916 gives 1234, so the box
  // spans y 1234..1353.
  const QRectF date_box = BoxOnArtwork(50.26 * kPixelsPerMm, 107.0 * kPixelsPerMm, 159 * kPixelsPerMm, 10 * kPixelsPerMm);
  {
    // Scoped so the painter ends before pixels are checked and the image is written.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawBorder(p);

    CenteredText(p, 215, 70, QStringLiteral("KESTROLUX"), Serif(58, QFont::Bold), kGold, 18);
    CenteredText(p, 300, 190, QStringLiteral("CERTIFICATE"), Serif(170, QFont::Bold), kNavy, 22);
    CenteredText(p, 490, 90, QStringLiteral("OF ACHIEVEMENT"), Serif(74), kGold, 16);
    DrawFlourish(p, 610, 520);
    CenteredText(p, 655, 90, QStringLiteral("This certificate is proudly presented to"), Serif(62, QFont::Normal, true),
                 kInk);
    // The name goes in the free box; a gold rule under it.
    p.setPen(QPen(kGold, 5));
    // The rule lies about 22 px below the box, x 685..2328, outside the box that is checked.
    p.drawLine(QPointF(name_box.left() + 120, name_box.bottom() + 22), QPointF(name_box.right() - 120, name_box.bottom() + 22));
    // The two bands, 985..1065 and 1070..1150, sit between the name box and the date box.
    CenteredText(p, 985, 80, QStringLiteral("in recognition of outstanding accomplishment and dedication,"),
                 Serif(56, QFont::Normal, true), kInk);
    CenteredText(p, 1070, 80, QStringLiteral("awarded on completion of the Kestrolux programme."),
                 Serif(56, QFont::Normal, true), kInk);
    // The grant date goes in the second free box, above a short rule.
    p.setPen(QPen(kGold, 4));
    // A rule 1040 px wide, x 980..2020, about 22 px below the date box.
    p.drawLine(QPointF(kWidth / 2.0 - 520, date_box.bottom() + 22), QPointF(kWidth / 2.0 + 520, date_box.bottom() + 22));

    // The rim spans x 465..935 and y 1405..1875, below the date box and to the left of the text.
    DrawSeal(p, QPointF(700, 1640));
    DrawSignature(p, 1900, 2560, 1830);
  }

  // On overlap the program exits with 1 and writes no file.
  if (!IsPlainPaper(image, name_box) || !IsPlainPaper(image, date_box)) {
    std::fprintf(stderr, "the artwork covers the name or date box\n");
    return 1;
  }

  // The JPEG format is named outright, whatever the file's extension.
  QImageWriter writer(QString::fromLocal8Bit(argv[1]), "jpeg");
  writer.setQuality(88);
  // With optimized and progressive writing both off, the output is a baseline JPEG.
  writer.setOptimizedWrite(false);
  writer.setProgressiveScanWrite(false);
  if (!writer.write(image)) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[1], writer.errorString().toLocal8Bit().constData());
    return 1;
  }
  // Prints the rounded box bounds so they can be checked against the template's placement.
  std::printf("wrote %s; name box x %.0f..%.0f y %.0f..%.0f, date box y %.0f..%.0f\n", argv[1], name_box.left(),
              name_box.right(), name_box.top(), name_box.bottom(), date_box.top(), date_box.bottom());
  return 0;
}
