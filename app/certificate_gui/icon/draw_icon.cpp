// Draws the main window's icon: a small certificate sheet with a gold seal and a red
// ribbon, 32 x 32 pixels in 16 colours; with a SIZE, the same drawing scaled to SIZE x SIZE
// in full colour for the desktop's icon theme.
//
//   kx-draw-icon OUT.png [SIZE]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int size = argc == 3 ? std::atoi(argv[2]) : 32;
  if (argc < 2 || argc > 3 || size < 16 || size > 1024) {
    std::fprintf(stderr, "usage: %s OUT.png [SIZE from 16 to 1024]\n", argv[0]);
    return 2;
  }

  const QColor navy(0x1F, 0x2E, 0x4F), paper(0xFB, 0xF7, 0xEC), gold(0xB8, 0x8A, 0x2E), light_gold(0xE3, 0xC7, 0x7A),
      ribbon(0x9E, 0x1B, 0x32), ink(0x55, 0x55, 0x55);
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    if (argc == 3) {
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(size / 32.0, size / 32.0);
    }
    // The sheet, with a navy border.
    p.setPen(QPen(navy, 2));
    p.setBrush(paper);
    p.drawRect(QRectF(2, 4, 27, 21));
    // Lines of text.
    p.setPen(QPen(ink, 1));
    p.drawLine(8, 9, 23, 9);
    p.drawLine(6, 13, 25, 13);
    p.drawLine(6, 16, 17, 16);
    // The ribbon under the seal.
    p.setPen(Qt::NoPen);
    p.setBrush(ribbon);
    QPainterPath tails;
    tails.moveTo(19, 22);
    tails.lineTo(17, 30);
    tails.lineTo(20, 28);
    tails.lineTo(22, 31);
    tails.lineTo(24, 23);
    tails.closeSubpath();
    p.drawPath(tails);
    // The seal.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(gold);
    p.drawEllipse(QPointF(22, 20), 5.5, 5.5);
    p.setBrush(light_gold);
    p.drawEllipse(QPointF(22, 20), 3, 3);
  }

  if (argc == 3) {
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
    return 0;
  }

  // Sixteen colours: the artwork's own and grey steps between, plus transparency.
  QList<QRgb> palette = {qRgba(0, 0, 0, 0), navy.rgb(), paper.rgb(), gold.rgb(), light_gold.rgb(), ribbon.rgb(),
                         ink.rgb(), qRgb(0, 0, 0), qRgb(255, 255, 255)};
  for (int g = 1; palette.size() < 16; ++g) palette.append(qRgb(g * 36, g * 36, g * 36));
  const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
  if (!indexed.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
