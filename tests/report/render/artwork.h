#pragma once
// Test pictures made in code, so that no large binary has to be kept in the tree.

#include <QImage>
#include <QSize>
#include <string>

namespace kx::report::render::testing {

// Artwork with real content: a gradient, shapes, lines and text.
QImage MakeArtwork(QSize size);

// Encoded as `format` ("jpeg", "png", "bmp") at 300 dots per inch.
std::string Encode(const QImage& image, const char* format, int quality = 90);

// A 3000 x 2250 JPEG like the certificate's background.
std::string CertificateArtworkJpeg();

}  // namespace kx::report::render::testing
