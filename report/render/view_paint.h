#pragma once
// One painting routine per kind of view, on any QPainter: the preview, the printer
// and the bitmap the PDF writer encodes all go through these. Boxes are device
// pixels; edges are rounded to whole pixels, so a view painted with its offset
// moved by whole pixels gives the same pixels moved by as much.

#include <QPainter>
#include <QRect>
#include <QRectF>
#include <string>

#include "report/render/picture_cache.h"
#include "report/report_object.h"

namespace kx::report::render {

QColor ToQColor(Color color);

// The box with its edges rounded to whole device pixels, as the painter without Qt
// rounds them (raster::Snap).
QRect SnapRect(const QRectF& box);

// The view's fill: solid colour, a hatch in the colour, or nothing for clear
// brushes and clNone.
void PaintFill(QPainter& painter, const View& view, const QRectF& box);

// Frame sides, each in its own colour, style and width, and the drop shadow.
// Nothing when the frame's width is 0 (the PDF writer strokes frames itself).
void PaintFrame(QPainter& painter, const View& view, const QRectF& box, double scale_x, double scale_y);

// The fill, then the picture: stretched into the box (one factor for both
// directions when keeping the aspect ratio, at the top-left corner unless
// centred) or at its own size; clipped to the box. With `by_rows`, when the
// painter only shifts whole pixels, only the picture rows that land on the
// device are asked for (a page painted band by band streams its picture). A
// picture that cannot be painted leaves the fill alone; the result says why.
PictureFailure PaintPicture(QPainter& painter, const PictureView& view, const QRectF& box, double scale_x,
                            double scale_y, PictureCache& cache, bool by_rows = false);

// The fill, then the view's text as a Code 128 symbol (code set B), black bars
// across the box's full height with quiet zones of ten modules on either side.
// A QR view instead gets a square symbol, quiet zone included, as large as the
// box's smaller side allows and centred, on a solid fill. A text that cannot be
// a symbol leaves the fill alone; the result says why (see Code128BProblem and
// EncodeQr), empty when the symbol was painted.
std::string PaintBarCode(QPainter& painter, const BarCodeView& view, const QRectF& box);

}  // namespace kx::report::render
