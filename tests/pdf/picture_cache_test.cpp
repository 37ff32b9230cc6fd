// Encoded pictures kept from one document to the next: a view the painter gives a
// key for is painted and encoded once, every document still gets the very bytes
// it would get without the cache, and a change of anything that shapes the image
// paints it again.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "pdf/encoded_picture_cache.h"
#include "pdf/pdf_export.h"
#include "report/report.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/case_name.h"

namespace kx::pdf {
namespace {

using report::RgbBitmap;
using report::View;

// Paints a gradient that depends on the pixel's place in the page (so that the
// JPEG is not trivial and follows size and offsets), counts its calls, and gives
// `key` as the view's key when set.
class CountingPainter : public report::ViewPainter {
 public:
  int draws = 0;
  std::optional<std::string> key;

  void Draw(const View& v, RgbBitmap& b, double sx, double sy, double ox, double oy, report::FramePainting) override {
    ++draws;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        std::uint8_t* p = b.pixels + std::ptrdiff_t(y) * b.stride + 3 * x;
        const double px = (x - ox) / sx - v.abs_left, py = (y - oy) / sy - v.abs_top;
        p[0] = static_cast<std::uint8_t>(std::lround(px * 7) & 0xFF);
        p[1] = static_cast<std::uint8_t>(std::lround(py * 5) & 0xFF);
        p[2] = static_cast<std::uint8_t>(std::lround((px + py) * 3) & 0xFF);
      }
    }
  }
  std::optional<report::PaintKey> KeyOf(const View&, report::FramePainting) const override {
    if (!key) return std::nullopt;
    return report::PaintKey{*key, nullptr};
  }
};

constexpr char kGuid[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";

struct Document {
  std::unique_ptr<report::Report> report = test::MakeReport();
  bool print_optimized = false;
};

Document PictureAt(double left, double top, double width, double height) {
  Document d;
  test::AddView<report::PictureView>(*d.report, 0, left, top, width, height).name = "Picture1";
  return d;
}

// The document's bytes, with the cache or without, and the painter's calls it took.
std::string Export(Document& d, CountingPainter& painter, EncodedPictureCache* cache, int* draws = nullptr) {
  PdfExport e;
  e.settings().compressed = false;
  e.settings().print_optimized = d.print_optimized;
  e.painter = &painter;
  e.new_guid_text = [] { return std::string(kGuid); };
  e.images().set_picture_cache(cache);
  const int before = painter.draws;
  std::string pdf = test::ExportToString(*d.report, e);
  if (draws) *draws = painter.draws - before;
  return pdf;
}

std::size_t ImageCount(const std::string& pdf) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = pdf.find("/Subtype /Image", at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST(PictureCacheTest, TheNextDocumentTakesTheImageAndWritesTheSameBytes) {
  CountingPainter painter;
  painter.key = "artwork";
  Document d = PictureAt(20, 30, 200, 120);
  const std::string uncached = Export(d, painter, nullptr);
  ASSERT_EQ(ImageCount(uncached), 1u);

  EncodedPictureCache cache;
  int draws = 0;
  EXPECT_EQ(Export(d, painter, &cache, &draws), uncached);
  EXPECT_GT(draws, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Export(d, painter, &cache, &draws), uncached);
    EXPECT_EQ(draws, 0) << "document " << i + 2 << " painted the picture again";
  }
  EXPECT_EQ(cache.stores(), 1u);
  EXPECT_EQ(cache.hits(), 3u);
}

// Two views with one key on one page: one image object, placed twice, as the
// fingerprint makes it without the cache.
TEST(PictureCacheTest, OneDocumentStillStoresARepeatedImageOnce) {
  CountingPainter painter;
  painter.key = "artwork";
  Document d = PictureAt(20, 30, 200, 120);
  test::AddView<report::PictureView>(*d.report, 0, 20, 30, 200, 120).name = "Picture2";
  const std::string uncached = Export(d, painter, nullptr);
  ASSERT_EQ(ImageCount(uncached), 1u);
  EncodedPictureCache cache;
  int draws = 0;
  const std::string cached = Export(d, painter, &cache, &draws);
  EXPECT_EQ(cached, uncached);
  EXPECT_EQ(cache.hits(), 1u);  // the second view
  EXPECT_EQ(ImageCount(cached), 1u);
  EXPECT_EQ(Export(d, painter, &cache, &draws), uncached);
  EXPECT_EQ(draws, 0);
}

// The painter's key stays the same in every case: what the exporter makes of the
// view (bitmap size, scale, offsets, quality) must still tell the images apart.
struct KeyChange {
  const char* name;
  std::function<void(Document&)> change;
};

class PictureCacheKeyTest : public ::testing::TestWithParam<KeyChange> {};

TEST_P(PictureCacheKeyTest, AChangedPartPaintsAgain) {
  CountingPainter painter;
  painter.key = "the same for every view";
  EncodedPictureCache cache;
  Document before = PictureAt(20, 30, 200, 120);
  before.print_optimized = true;
  Export(before, painter, &cache);
  ASSERT_EQ(cache.stores(), 1u);

  Document after = PictureAt(20, 30, 200, 120);
  after.print_optimized = true;
  GetParam().change(after);
  const std::string uncached = Export(after, painter, nullptr);
  int draws = 0;
  EXPECT_EQ(Export(after, painter, &cache, &draws), uncached);
  EXPECT_GT(draws, 0);
  EXPECT_EQ(cache.hits(), 0u);
  EXPECT_EQ(cache.stores(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PictureCacheKeyTest,
    ::testing::Values(
        KeyChange{"Width", [](Document& d) { d.report->pages[0]->objects[0]->width = 201; }},
        KeyChange{"Height", [](Document& d) { d.report->pages[0]->objects[0]->height = 119; }},
        // Scale 3 becomes 1: the bitmap's size changes with it.
        KeyChange{"Scale", [](Document& d) { d.print_optimized = false; }},
        // The same size a third of a pixel further right: only the offset differs.
        KeyChange{"Offset", [](Document& d) { d.report->pages[0]->objects[0]->left += 1.0 / 3; }},
        // A bar code is encoded at another quality; print-optimised, at the same scale and size.
        KeyChange{"Quality",
                  [](Document& d) {
                    auto& objects = d.report->pages[0]->objects;
                    objects.clear();
                    test::AddView<report::BarCodeView>(*d.report, 0, 20, 30, 200, 120).name = "BarCode1";
                  }}),
    test::CaseName());

TEST(PictureCacheTest, ADifferentPainterKeyPaintsAgain) {
  CountingPainter painter;
  painter.key = "artwork";
  EncodedPictureCache cache;
  Document d = PictureAt(20, 30, 200, 120);
  Export(d, painter, &cache);
  painter.key = "other artwork";
  int draws = 0;
  Export(d, painter, &cache, &draws);
  EXPECT_GT(draws, 0);
  EXPECT_EQ(cache.hits(), 0u);
}

TEST(PictureCacheTest, AViewWithoutAKeyIsPaintedEveryTime) {
  CountingPainter painter;  // gives no key
  EncodedPictureCache cache;
  Document d = PictureAt(20, 30, 200, 120);
  const std::string uncached = Export(d, painter, nullptr);
  for (int i = 0; i < 3; ++i) {
    int draws = 0;
    EXPECT_EQ(Export(d, painter, &cache, &draws), uncached);
    EXPECT_GT(draws, 0);
  }
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.hits(), 0u);
}

EncodedPictureKey KeyNamed(const std::string& text) { return {{text, nullptr}, 10, 10, 1, 0, 0, 90}; }

TEST(EncodedPictureCacheTest, KeepsTheNewestWithinItsSize) {
  EncodedPictureCache cache(10);
  cache.Store(KeyNamed("a"), "123456");
  cache.Store(KeyNamed("b"), "7890");
  ASSERT_NE(cache.Find(KeyNamed("a")), nullptr);
  cache.Store(KeyNamed("c"), "xyz");  // 13 bytes: the oldest goes
  EXPECT_EQ(cache.Find(KeyNamed("a")), nullptr);
  ASSERT_NE(cache.Find(KeyNamed("b")), nullptr);
  EXPECT_EQ(cache.Find(KeyNamed("c"))->jpeg, "xyz");
  cache.Store(KeyNamed("d"), "too large!!");  // larger than the whole cache: not kept
  EXPECT_EQ(cache.Find(KeyNamed("d")), nullptr);
  EXPECT_EQ(cache.size(), 2u);
  cache.Store(KeyNamed("c"), "new");  // the same key again replaces its entry
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.Find(KeyNamed("c"))->jpeg, "new");
}

TEST(EncodedPictureCacheTest, EveryPartOfTheKeyCounts) {
  const std::vector<std::function<void(EncodedPictureKey&)>> changes = {
      [](EncodedPictureKey& k) { k.view.text += "x"; },
      [](EncodedPictureKey& k) { k.view.hold = std::make_shared<int>(1); },
      [](EncodedPictureKey& k) { ++k.width; },
      [](EncodedPictureKey& k) { ++k.height; },
      [](EncodedPictureKey& k) { k.scale = 3; },
      [](EncodedPictureKey& k) { k.offset_x = -1; },
      [](EncodedPictureKey& k) { k.offset_y = 0.5; },
      [](EncodedPictureKey& k) { k.quality = 95; },
  };
  EncodedPictureCache cache;
  cache.Store(KeyNamed("a"), "jpeg");
  ASSERT_NE(cache.Find(KeyNamed("a")), nullptr);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EncodedPictureKey key = KeyNamed("a");
    changes[i](key);
    EXPECT_EQ(cache.Find(key), nullptr) << "change " << i;
  }
}

}  // namespace
}  // namespace kx::pdf
