#pragma once
// Views without a vector form reach the page as JPEG images: the view is painted
// into a 24-bit bitmap, encoded, stored once per page by its MD5 fingerprint and
// placed with a transformation matrix.

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "pdf/encoded_picture_cache.h"
#include "pdf/jpeg_encoder.h"
#include "pdf/object_sink.h"
#include "pdf/page_context.h"
#include "pdf/pdf_export_settings.h"
#include "report/report_object.h"
#include "report/view_painter.h"

namespace kx::pdf {

class Dictionary;

struct PdfXObject {
  std::uint32_t obj_id = 0;
  std::array<std::uint8_t, 16> hash{};
  std::size_t length = 0;  // of the JPEG stream; 0 for a blanked entry
};

// Bitmaps beyond these sizes are refused with a PdfError rather than attempted:
// JPEG cannot hold more than 65500 pixels a side, and 2^28 pixels (768 MiB as a
// 24-bit bitmap) is far beyond any page at three pixels per report pixel.
inline constexpr int kMaxImageSide = 65500;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;

// Rows painted and encoded at a time. A band of a full-page bitmap stays in the
// processor's cache, and no bitmap-sized memory is touched: the painter is called
// once per band with the vertical offset moved up by the band's first row, so it
// must paint the same pixels whatever whole-pixel offset it is given (then the
// JPEG is the one of the whole bitmap, byte for byte). A painter that fails part
// way fails at the same point in every band, so each band keeps what the whole
// bitmap would have kept.
inline constexpr int kDefaultBandRows = 16;

// Whether exporters made from now on encode each band on a second thread while
// the next band is painted. On by default when the machine has more than one
// core; a program that already keeps every core busy with worker processes turns
// it off, as the second thread would only compete with them.
void SetEncodeOnSecondThreadByDefault(bool on);
bool EncodeOnSecondThreadByDefault();

class ImageExporter {
 public:
  void BeginPageImages() { used_xobjects_.clear(); }
  // Paints the view with `painter` (none: white), stores the image in the document once and
  // places it on the page with the view's frame lines over it.
  void ExportPicture(const PageContext& page, ObjectSink& sink, const PdfExportSettings& settings,
                     report::ViewPainter* painter, report::View& view);
  // The page's "/XObject" resources when the page placed images.
  void AddImageResources(Dictionary& resources) const;
  void EndPageImages();
  // Blanks every cache entry, keeping the numbering. A page that failed while it was
  // finished never reached EndPageImages, and its objects belong to another document.
  void BlankCache() { EndPageImages(); }

  // 0 paints the whole bitmap in one call (the reference the bands must match).
  void set_band_rows(int rows) { band_rows_ = rows; }
  int band_rows() const { return band_rows_; }
  // Banded images only: the painter stays on the calling thread.
  void set_encode_on_second_thread(bool on) { encode_on_second_thread_ = on; }
  bool encode_on_second_thread() const { return encode_on_second_thread_; }

  // Images of views the painter gives a key for are taken from `cache` when there,
  // else painted, encoded and kept there. The caller keeps the cache alive; none
  // (the default) paints every image.
  void set_picture_cache(EncodedPictureCache* cache) { picture_cache_ = cache; }
  EncodedPictureCache* picture_cache() const { return picture_cache_; }

  const std::vector<PdfXObject>& xobjects() const { return xobjects_; }
  const std::vector<std::uint32_t>& used_xobjects() const { return used_xobjects_; }

 private:
  // Paints the view band by band into a white bitmap and encodes it into jpeg_.
  void RenderJpeg(report::ViewPainter* painter, const report::View& view, int width, int height, double scale,
                  double offset_x, double offset_y, int quality);
  // Paints one band of rows into white memory; lack of memory becomes a PdfError.
  static void PaintBand(report::ViewPainter* painter, const report::View& view, report::RgbBitmap& band, double scale,
                        double offset_x, double offset_y);
  std::uint8_t* BandMemory(std::size_t bytes);
  // Waits for the fingerprint of the last image stored, which is taken on another
  // thread while the export goes on, and stores it in its entry.
  void SettleFingerprint();

  std::vector<PdfXObject> xobjects_;  // kept across exports: numbering continues
  std::vector<std::uint32_t> used_xobjects_;
  int band_rows_ = kDefaultBandRows;
  EncodedPictureCache* picture_cache_ = nullptr;
  bool encode_on_second_thread_ = EncodeOnSecondThreadByDefault();
  // Reused from one image to the next (see kDefaultBandRows).
  std::unique_ptr<std::uint8_t[]> band_;
  std::size_t band_capacity_ = 0;
  JpegBuffer jpeg_;
  // Reads jpeg_ until settled; last, so that it is waited for before jpeg_ goes.
  std::future<std::array<std::uint8_t, 16>> pending_hash_;
  std::size_t pending_index_ = 0;
};

}  // namespace kx::pdf
