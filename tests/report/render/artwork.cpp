/*
 * Draws a test picture with QPainter and encodes pictures in memory with QImageWriter.
 * CertificateArtworkJpeg builds its 3000 x 2250 JPEG once from MakeArtwork and Encode and hands
 * out copies of the bytes.
 */
#include "tests/report/render/artwork.h"

#include <QBuffer>
#include <QFont>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace kx::report::render::testing {

QImage MakeArtwork(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  // Every position, size and pen width is a fraction of the picture's size, so the drawing keeps
  // its look at any size.
  const double w = size.width(), h = size.height();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, w, h);
  sky.setColorAt(0, QColor(250, 240, 205));
  sky.setColorAt(0.5, QColor(120, 170, 220));
  sky.setColorAt(1, QColor(30, 60, 120));
  p.fillRect(image.rect(), sky);
  QRadialGradient sun(w * 0.8, h * 0.2, h * 0.15);
  sun.setColorAt(0, QColor(255, 220, 80));
  // The sun fades to fully transparent at its edge, so filling the whole rect leaves the sky
  // showing outside it.
  sun.setColorAt(1, QColor(255, 120, 0, 0));
  p.fillRect(image.rect(), sun);
  p.setPen(QPen(QColor(140, 20, 20), w / 300.0));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 24; ++i) {
    p.drawEllipse(QRectF(w * 0.05 + i * w * 0.03, h * 0.55 - i * h * 0.01, w * 0.2, h * 0.15));
  }
  p.setPen(QPen(QColor(10, 90, 40), w / 600.0));
  for (int i = 0; i <= 60; ++i) p.drawLine(QPointF(0, h * (0.7 + i * 0.005)), QPointF(w, h * (0.72 + i * 0.004)));
  p.setPen(QPen(QColor(120, 90, 20), w / 150.0));
  p.drawRect(QRectF(w * 0.02, h * 0.03, w * 0.96, h * 0.94));
  QFont font("DejaVu Serif");
  font.setPixelSize(static_cast<int>(h / 12));
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(40, 30, 10));
  p.drawText(QRectF(0, h * 0.08, w, h * 0.15), Qt::AlignCenter, "Certificate of Achievement");
  font.setPixelSize(static_cast<int>(h / 30));
  font.setBold(false);
  p.setFont(font);
  p.drawText(QRectF(0, h * 0.82, w, h * 0.08), Qt::AlignCenter, "Kestrolux training programme");
  p.end();
  return image;
}

std::string Encode(const QImage& source, const char* format, int quality) {
  QImage image = source;
  // 11811 is 300 divided by 0.0254 metres an inch, rounded.
  image.setDotsPerMeterX(11811);  // 300 dpi
  image.setDotsPerMeterY(11811);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.write(image);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string CertificateArtworkJpeg() {
  // A function-local static: the picture is drawn and encoded on the first call only, and each
  // call returns a copy of the same bytes.
  static const std::string bytes = Encode(MakeArtwork(QSize(3000, 2250)), "jpeg", 90);
  return bytes;
}

}  // namespace kx::report::render::testing
