#include "pdf/image_export.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "pdf/box_texts.h"
#include "pdf/pdf_dictionary.h"
#include "pdf/jpeg_encode_thread.h"
#include "pdf/object_sink.h"
#include "pdf/pdf_error.h"
#include "pdf/pdf_strings.h"
#include "pdf/security/md5.h"
#include "pdf/vector_drawing.h"

namespace kx::pdf {

namespace {

constexpr int kPictureQuality = 90;
constexpr int kBarCodeQuality = 95;
// JPEG memory larger than this is not kept for the next image.
constexpr std::size_t kKeptJpegBytes = 16u << 20;

// To the nearest integer, halves to even (the default rounding mode).
Real Nearest(Real v) { return std::nearbyint(v); }

// How far the painted rectangle reaches before the view's own start.
Real Overhang(Real real_size, Real size, Real abs_start, Real real_start, Real real_end) {
  if (real_size == size || abs_start == real_start) return 0;
  if (real_end == abs_start + size) return real_size - size;
  return (real_size - size) / 2;
}

report::RealBounds OwnBox(const report::View& v) {
  return {v.abs_left, v.abs_top, v.abs_left + v.width, v.abs_top + v.height};
}

std::string PixelsText(Real v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0Lf", v);
  return text;
}

// Bands handed to the encode thread and not yet encoded. More than one lets
// either thread run ahead for a while when the other is held up.
constexpr int kBandsInFlight = 2;

// -1: not set, the machine decides.
std::atomic<int> encode_thread_default{-1};

}  // namespace

void SetEncodeOnSecondThreadByDefault(bool on) { encode_thread_default.store(on ? 1 : 0); }

bool EncodeOnSecondThreadByDefault() {
  const int set = encode_thread_default.load();
  if (set >= 0) return set != 0;
  return std::thread::hardware_concurrency() > 1;
}

std::uint8_t* ImageExporter::BandMemory(std::size_t bytes) {
  if (bytes > band_capacity_) {
    band_.reset();
    band_capacity_ = 0;
    band_.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (!band_) return nullptr;
    band_capacity_ = bytes;
  }
  return band_.get();
}

void ImageExporter::PaintBand(report::ViewPainter* painter, const report::View& view, report::RgbBitmap& band,
                              double scale, double offset_x, double offset_y) {
  std::memset(band.pixels, 0xFF, std::size_t(band.stride) * std::size_t(band.height));  // a fresh bitmap is white
  if (!painter) return;
  try {
    // The frame is stroked as vector lines after the image: it must not be painted into the bitmap too.
    painter->Draw(view, band, scale, scale, offset_x, offset_y, report::FramePainting::kLeftOut);
  } catch (const std::bad_alloc&) {
    // A blank image would pass for a painted one: lack of memory fails the export.
    throw PdfError("Not enough memory to paint view \"" + view.name + "\"");
  } catch (const report::ViewPaintError& e) {
    throw PdfError(e.what());  // the painter says it left the view out
  } catch (const std::exception& e) {
    // Half a picture would pass for the whole one: any failure of the painter fails the export.
    throw PdfError("View \"" + view.name + "\" could not be painted: " + e.what());
  }
}

void ImageExporter::RenderJpeg(report::ViewPainter* painter, const report::View& view, int width, int height,
                               double scale, double offset_x, double offset_y, int quality) {
  // Rows 4-byte aligned, as image libraries like them; the encoder reads 3 * width.
  const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  const int band = band_rows_ > 0 ? std::min(band_rows_, height) : height;
  const std::size_t band_bytes = stride * std::size_t(band);
  // With a second thread: the bands being encoded and the one being painted.
  const bool overlap = band_rows_ > 0 && encode_on_second_thread_ && band < height;
  int buffer_count = 1;

  std::unique_ptr<std::uint8_t[]> whole;  // the reference mode's bitmap lives for this call only
  std::uint8_t* memory = nullptr;
  if (band_rows_ <= 0) {
    whole.reset(new (std::nothrow) std::uint8_t[band_bytes]);
    memory = whole.get();
  } else if (overlap && (memory = BandMemory(std::size_t(kBandsInFlight + 1) * band_bytes)) != nullptr) {
    buffer_count = kBandsInFlight + 1;
  } else {
    memory = BandMemory(band_bytes);
  }
  if (!memory) {
    throw PdfError("Not enough memory for an image of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels");
  }

  JpegEncoder encoder(jpeg_);
  encoder.Start(width, height, quality);
  // Declared after the encoder: an error on either side stops and joins the
  // thread before the encoder goes.
  std::optional<JpegEncodeThread> encode_thread;
  if (buffer_count > 1) {
    try {
      encode_thread.emplace(encoder, buffer_count - 1);
    } catch (const std::system_error&) {
      // No thread to be had: the bands are encoded here, one after the other.
      buffer_count = 1;
    }
  }
  int next = 0;
  for (int top = 0; top < height; top += band) {
    const int rows = std::min(band, height - top);
    std::uint8_t* rows_memory = memory + std::size_t(next) * band_bytes;
    next = (next + 1) % buffer_count;
    report::RgbBitmap bitmap{width, rows, static_cast<int>(stride), rows_memory};
    PaintBand(painter, view, bitmap, scale, offset_x, offset_y - top);
    if (encode_thread) {
      encode_thread->Encode(rows_memory, rows, static_cast<std::ptrdiff_t>(stride));
    } else {
      encoder.WriteRows(rows_memory, rows, static_cast<std::ptrdiff_t>(stride));
    }
  }
  if (encode_thread) encode_thread->Close();
  encoder.Finish();
}

void ImageExporter::ExportPicture(const PageContext& page, ObjectSink& sink, const PdfExportSettings& settings,
                                  report::ViewPainter* painter, report::View& view) {
  if (!(view.width > 0) || !(view.height > 0)) return;
  SettleFingerprint();  // before jpeg_ is written again

  const report::RealBounds bounds = painter ? painter->GetRealBounds(view) : OwnBox(view);
  const Real rw = Real(bounds.right) - Real(bounds.left);
  const Real rh = Real(bounds.bottom) - Real(bounds.top);
  const Real ox = Overhang(rw, view.width, view.abs_left, bounds.left, bounds.right);
  const Real oy = Overhang(rh, view.height, view.abs_top, bounds.top, bounds.bottom);

  const bool is_memo = dynamic_cast<const report::MemoView*>(&view) != nullptr;
  const bool is_bar_code = dynamic_cast<const report::BarCodeView*>(&view) != nullptr;
  int scale = ((settings.print_optimized || is_memo) && report::IsSolidOrClear(view.brush_style)) ? 3 : 1;
  int shift_x = 0;
  if (is_bar_code && !settings.print_optimized) {
    scale = 2;
    shift_x = 2;
  }

  const Real width_px = scale + Nearest(scale * rw);
  const Real height_px = scale + Nearest(scale * rh);
  if (!(width_px >= 1 && height_px >= 1)) {
    throw PdfError("The image of view \"" + view.name + "\" has no size: " + PixelsText(width_px) + " x " +
                   PixelsText(height_px) + " pixels");
  }
  if (width_px > kMaxImageSide || height_px > kMaxImageSide || width_px * height_px > Real(kMaxImagePixels)) {
    throw PdfError("The image of view \"" + view.name + "\" is too large: " + PixelsText(width_px) + " x " +
                   PixelsText(height_px) + " pixels");
  }
  const int width = static_cast<int>(width_px);
  const int height = static_cast<int>(height_px);
  const double offset_x = static_cast<double>(shift_x - Nearest((Real(view.abs_left) - ox) * scale));
  const double offset_y = static_cast<double>(-Nearest((Real(view.abs_top) - oy) * scale));

  const int quality = is_bar_code ? kBarCodeQuality : kPictureQuality;
  // The painter's key covers the view; the bitmap's size, scale, offsets and the
  // quality cover what this export makes of it.
  std::optional<EncodedPictureKey> key;
  if (picture_cache_ && painter) {
    if (std::optional<report::PaintKey> view_key = painter->KeyOf(view, report::FramePainting::kLeftOut)) {
      key = EncodedPictureKey{std::move(*view_key), width, height, double(scale), offset_x, offset_y, quality};
    }
  }
  EncodedPictureCache::Entry* cached = key ? picture_cache_->Find(*key) : nullptr;
  std::string_view jpeg;
  if (cached) {
    jpeg = cached->jpeg;
    if (!cached->digest) cached->digest = security::Md5Of(jpeg);
  } else {
    RenderJpeg(painter, view, width, height, scale, offset_x, offset_y, quality);
    jpeg = jpeg_.view();
    if (key) picture_cache_->Store(std::move(*key), jpeg);
  }
  // Only an image of the same length can be the same image: most images need their
  // fingerprint only for those that come after them, and get it on another thread.
  const bool may_repeat = std::any_of(xobjects_.begin(), xobjects_.end(),
                                      [&](const PdfXObject& x) { return x.length == jpeg.size(); });
  security::Md5Digest digest{};
  if (cached) {
    digest = *cached->digest;
  } else if (may_repeat) {
    digest = security::Md5Of(jpeg);
  }
  const bool digest_known = cached || may_repeat;
  auto found = std::find_if(xobjects_.begin(), xobjects_.end(),
                            [&](const PdfXObject& x) { return x.length == jpeg.size() && x.hash == digest; });
  std::uint32_t k;
  if (found != xobjects_.end()) {
    k = static_cast<std::uint32_t>(found - xobjects_.begin());
  } else {
    const StreamDictionary dictionary{
        Cat({"<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8\r\n"
             "/Filter /DCTDecode\r\n/Width ",
             std::to_string(width), "\r\n/Height ", std::to_string(height), "\r\n/Length "}),
        "\r\n>>"};
    k = static_cast<std::uint32_t>(xobjects_.size());
    const std::uint32_t n = sink.WriteStreamObject(dictionary, jpeg, StreamEnd::kLineEnd);
    xobjects_.push_back(PdfXObject{n, digest, jpeg.size()});
    pending_index_ = xobjects_.size() - 1;
    if (!digest_known && encode_on_second_thread_) {
      try {
        pending_hash_ = std::async(std::launch::async, [jpeg] { return security::Md5Of(jpeg); });
      } catch (const std::system_error&) {
        // No thread to be had: the fingerprint is taken here.
      }
    }
    if (!digest_known && !pending_hash_.valid()) xobjects_.back().hash = security::Md5Of(jpeg);
  }
  if (!pending_hash_.valid()) jpeg_.Trim(kKeptJpegBytes);  // else once the fingerprint is settled

  used_xobjects_.push_back(k);
  const PageGeometry& g = page.geometry;
  ContentStream& content = page.content;
  content.WriteOp("", "q");
  content.WriteOp(PdfNumber(rw * kPointsPerPixel) + " 0 0 " + PdfNumber(rh * kPointsPerPixel) + " " +
                      PdfNumber(g.PdfX(Real(view.abs_left) - ox)) + " " +
                      PdfNumber(g.PdfY(Real(view.abs_top) - oy + rh)),
                  "cm");
  content.WriteOp("/Im" + std::to_string(k), "Do");
  content.WriteOp("", "Q");

  DrawFrameLines(page, view, BoxTexts::Of(view, g));
}

void ImageExporter::AddImageResources(Dictionary& resources) const {
  if (used_xobjects_.empty()) return;
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  std::vector<std::uint32_t> listed;
  for (auto k : used_xobjects_) {
    if (std::find(listed.begin(), listed.end(), k) != listed.end()) continue;
    listed.push_back(k);
    entries.emplace_back(Cat({"/Im", std::to_string(k)}), xobjects_.at(k).obj_id);
  }
  resources.RefMap("XObject", entries);
}

void ImageExporter::SettleFingerprint() {
  if (!pending_hash_.valid()) return;
  const security::Md5Digest digest = pending_hash_.get();
  if (pending_index_ < xobjects_.size()) xobjects_[pending_index_].hash = digest;
  jpeg_.Trim(kKeptJpegBytes);
}

void ImageExporter::EndPageImages() {
  SettleFingerprint();
  for (auto& x : xobjects_) x = PdfXObject{};
}

}  // namespace kx::pdf
