#include "report/raster/raster_view_painter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/message_text.h"
#include "report/code128.h"
#include "report/color.h"
#include "report/picture_fit.h"

namespace kx::report::raster {

namespace {

bool FillsBox(const View& view) { return view.color != kClNone && view.brush_style == BrushStyle::kSolid; }

void FillRect(RgbBitmap& canvas, PixelRect rect, Color color) {
  rect = rect.Intersected({0, 0, canvas.width, canvas.height});
  if (rect.empty()) return;
  const std::uint32_t rgb = ColorToRgb(color);
  const std::uint8_t pixel[3] = {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)};
  const std::size_t row_bytes = std::size_t(rect.width()) * 3;
  std::uint8_t* first = canvas.pixels + std::ptrdiff_t(rect.top) * canvas.stride + std::ptrdiff_t(rect.left) * 3;
  std::memcpy(first, pixel, 3);
  // The pixel doubled along the first row, which is then copied down.
  for (std::size_t done = 3; done < row_bytes;) {
    const std::size_t copy = std::min(done, row_bytes - done);
    std::memcpy(first + done, first, copy);
    done += copy;
  }
  for (int y = rect.top + 1; y < rect.bottom; ++y) {
    std::memcpy(first + std::ptrdiff_t(y - rect.top) * canvas.stride, first, row_bytes);
  }
}

// Fills `box` but for `hole`, which lies inside it and is painted over anyway.
void FillAround(RgbBitmap& canvas, const PixelRect& box, const PixelRect& hole, Color color) {
  FillRect(canvas, {box.left, box.top, box.right, hole.top}, color);
  FillRect(canvas, {box.left, hole.top, hole.left, hole.bottom}, color);
  FillRect(canvas, {hole.right, hole.top, box.right, hole.bottom}, color);
  FillRect(canvas, {box.left, hole.bottom, box.right, box.bottom}, color);
}

// Exact: two values give the same text only when they are the same bits.
void AddToKey(std::string& key, double value) {
  key += std::to_string(std::bit_cast<std::uint64_t>(value));
  key += ' ';
}
void AddToKey(std::string& key, std::uint64_t value) {
  key += std::to_string(value);
  key += ' ';
}

std::string SizeText(PixelSize size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

// The bars as the QPainter road draws them (the fill is the caller's): whole pixels
// per module when there is room, ten modules of quiet zone either side, the symbol
// centred in the snapped box. Bar edges are rounded before the whole-pixel shift,
// as rounding halves away from zero does not commute with it.
void PaintCode128(RgbBitmap& canvas, const std::vector<int>& modules, const PixelRect& box, int shift_x,
                  int shift_y) {
  int total = 20;  // the quiet zones
  for (int m : modules) total += m;
  if (box.empty()) return;
  const int box_width = box.width();
  const double module = box_width >= total ? std::floor(double(box_width) / total) : double(box_width) / total;
  const double start = box.left + (box_width - module * total) / 2 + 10 * module;
  int at = 0;
  bool bar = true;
  for (int m : modules) {
    if (bar) {
      const int x0 = static_cast<int>(std::lround(start + at * module));
      const int x1 = static_cast<int>(std::lround(start + (at + m) * module));
      FillRect(canvas, PixelRect{x0, box.top, x1, box.bottom}.Shifted(shift_x, shift_y), kClBlack);
    }
    at += m;
    bar = !bar;
  }
}

}  // namespace

RasterViewPainter::RasterViewPainter() = default;
RasterViewPainter::~RasterViewPainter() = default;

bool RasterViewPainter::CanPaint(const View& view, FramePainting frame_painting) const {
  const auto* picture = dynamic_cast<const PictureView*>(&view);
  const auto* bar_code = dynamic_cast<const BarCodeView*>(&view);
  // A QR code is drawn as vectors (PDF) or by Qt, never into this bitmap.
  if (!picture && !(bar_code && bar_code->symbology == BarCodeSymbology::kCode128)) return false;
  if (view.color != kClNone && !IsSolidOrClear(view.brush_style)) return false;
  const Frame& frame = view.frame;
  const bool frame_shows = frame.width > 0 && ((frame.drop_shadow && frame.shadow_color != kClNone) ||
                                                (frame.typ != 0 && frame.color != kClNone));
  if (frame_painting == FramePainting::kPainted && frame_shows) return false;
  if (!picture) return true;
  const std::shared_ptr<const std::string>& bytes = picture->picture;
  if (!bytes || bytes->empty()) return true;
  // Asked again for every band: the bytes are read through once per picture.
  if (!checked_.Is(bytes)) {
    checked_ = PictureId(bytes);
    checked_jpeg_ = !JpegPictureSize(*bytes).empty() && !IsTruncatedJpeg(*bytes);
  }
  return checked_jpeg_;
}

std::optional<PaintKey> RasterViewPainter::KeyOf(const View& view, FramePainting frame) const {
  if (!CanPaint(view, frame)) return std::nullopt;
  PaintKey key;
  key.text = "raster " + view.ClassName() + " ";
  for (double v : {view.abs_left, view.abs_top, view.width, view.height}) AddToKey(key.text, v);
  AddToKey(key.text, std::uint64_t(view.color));
  AddToKey(key.text, std::uint64_t(view.brush_style));
  if (const auto* bar_code = dynamic_cast<const BarCodeView*>(&view)) {
    // A text the symbol cannot hold is refused each time it is painted, naming the view.
    if (!Code128BProblem(bar_code->text).empty()) return std::nullopt;
    // Its length first, then every code unit: no two texts give the same key.
    AddToKey(key.text, std::uint64_t(bar_code->text.size()));
    for (char16_t unit : bar_code->text) key.text += static_cast<char>(unit);  // code set B is ASCII
    return key;
  }
  const auto& picture = static_cast<const PictureView&>(view);
  for (bool flag : {picture.stretched, picture.keep_aspect_ratio, picture.center, picture.high_quality,
                    picture.transparent}) {
    AddToKey(key.text, std::uint64_t(flag));
  }
  AddToKey(key.text, std::uint64_t(picture.transparent_color));
  if (picture.picture && !picture.picture->empty()) {
    AddToKey(key.text, std::uint64_t(reinterpret_cast<std::uintptr_t>(picture.picture.get())));
    AddToKey(key.text, std::uint64_t(picture.picture->size()));
    key.hold = picture.picture;
  } else {
    key.text += "none";
  }
  return key;
}

void RasterViewPainter::Draw(const View& view, RgbBitmap& canvas, double scale_x, double scale_y, double offset_x,
                             double offset_y, FramePainting frame) {
  if (!canvas.pixels || canvas.width <= 0 || canvas.height <= 0) return;
  if (!CanPaint(view, frame)) throw ViewPaintError("View \"" + view.name + "\" cannot be painted without Qt");

  // Whole pixels of the offset move the canvas; the rest stays in the boxes.
  const double whole_x = std::floor(offset_x);
  const double whole_y = std::floor(offset_y);
  const int shift_x = static_cast<int>(whole_x);
  const int shift_y = static_cast<int>(whole_y);
  const double box_left = view.abs_left * scale_x + (offset_x - whole_x);
  const double box_top = view.abs_top * scale_y + (offset_y - whole_y);
  const double box_width = view.width * scale_x;
  const double box_height = view.height * scale_y;
  const PixelRect snapped = Snap(box_left, box_top, box_width, box_height);
  const PixelRect box = snapped.Shifted(shift_x, shift_y);

  if (const auto* bar_code = dynamic_cast<const BarCodeView*>(&view)) {
    if (FillsBox(view)) FillRect(canvas, box, view.color);
    const std::string problem = Code128BProblem(bar_code->text);
    if (!problem.empty()) {
      throw ViewPaintError("The bar code of view \"" + platform::EscapeControls(platform::CutForMessage(view.name)) +
                           "\" cannot be drawn: " + problem);
    }
    PaintCode128(canvas, Code128BModules(bar_code->text), snapped, shift_x, shift_y);
    return;
  }

  const auto& picture = static_cast<const PictureView&>(view);
  const bool has_bytes = picture.picture && !picture.picture->empty();
  const PixelSize natural = has_bytes ? JpegPictureSize(*picture.picture) : PixelSize{};
  if (natural.empty()) {
    if (FillsBox(view)) FillRect(canvas, box, view.color);
    return;
  }

  const DrawnSize drawn_size = PictureDrawnSize(picture, natural.width, natural.height);
  double left = box_left, top = box_top;
  const double width = drawn_size.width * scale_x, height = drawn_size.height * scale_y;
  if (picture.center) {
    left = (box_left + box_width / 2) - width / 2;
    top = (box_top + box_height / 2) - height / 2;
  }
  const PixelRect pixels = Snap(left, top, width, height).Shifted(shift_x, shift_y);
  if (pixels.empty()) {
    if (FillsBox(view)) FillRect(canvas, box, view.color);
    return;
  }
  // The picture is opaque: the fill shows only around it.
  const PixelRect drawn = pixels.Intersected(box).Intersected({0, 0, canvas.width, canvas.height});
  if (drawn.empty()) {
    if (FillsBox(view)) FillRect(canvas, box, view.color);
    return;
  }
  if (FillsBox(view)) FillAround(canvas, box, drawn, view.color);
  const PixelSize size{pixels.width(), pixels.height()};
  std::uint8_t* const at = canvas.pixels + std::ptrdiff_t(drawn.top) * canvas.stride + std::ptrdiff_t(drawn.left) * 3;
  // Rows as wide as the picture are decoded straight into the canvas.
  const bool whole_rows = drawn.left == pixels.left && drawn.right == pixels.right;
  const PictureSource::Rows rows =
      pictures_.Read(picture.picture, size, PixelFormat::kRgb888, drawn.top - pixels.top, drawn.height(),
                     whole_rows ? at : nullptr, canvas.stride);
  switch (rows.status) {
    case PictureSource::Status::kOk:
      break;
    case PictureSource::Status::kNoMemory:
      throw std::bad_alloc();
    case PictureSource::Status::kNotTaken:
      throw ViewPaintError("The picture of view \"" + view.name + "\" cannot be drawn at " + SizeText(size) +
                           " pixels without Qt");
    case PictureSource::Status::kUndecodable:
      throw ViewPaintError("The picture of view \"" + view.name + "\" cannot be decoded");
  }
  if (!rows.first) return;
  const std::size_t row_bytes = std::size_t(drawn.width()) * 3;
  const std::size_t skip = std::size_t(drawn.left - pixels.left) * 3;
  for (int y = drawn.top; y < drawn.bottom; ++y) {
    std::memcpy(canvas.pixels + std::ptrdiff_t(y) * canvas.stride + std::ptrdiff_t(drawn.left) * 3,
                rows.first + std::ptrdiff_t(y - drawn.top) * rows.stride + skip, row_bytes);
  }
}

}  // namespace kx::report::raster
