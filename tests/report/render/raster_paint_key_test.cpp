// The raster painter's key for a picture or bar code view: equal keys only for
// views it paints the same, a change of anything Draw reads gives another key, and
// no key for a view it cannot paint (which must then be painted, and refused,
// every time).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/raster/raster_view_painter.h"
#include "tests/report/render/artwork.h"
#include "tests/support/case_name.h"

namespace kx::report::raster {
namespace {

using render::testing::Encode;
using render::testing::MakeArtwork;

// Built once on the first call and returned as the same shared pointer every time, so every base
// view shares one byte string; the key follows that pointer, as the OtherBytes case shows.
const std::shared_ptr<const std::string>& Picture() {
  static const auto bytes = std::make_shared<const std::string>(Encode(MakeArtwork(QSize(40, 30)), "jpeg"));
  return bytes;
}

// Each call builds an equal view, so two calls must give the same key; a frame width of zero
// paints no frame.
PictureView MakeView() {
  PictureView view;
  view.name = "Picture1";
  view.picture = Picture();
  view.abs_left = 10;
  view.abs_top = 20;
  view.width = 200;
  view.height = 150;
  view.frame.width = 0;
  return view;
}

// The name is what CaseName uses for the test's name, and apply edits one field of a fresh base
// view.
struct Change {
  const char* name;
  std::function<void(PictureView&)> apply;
};

class RasterPaintKeyTest : public ::testing::TestWithParam<Change> {};

// Two separately built base views are compared first, so the later inequality can come only from
// the one field the case changes.
TEST_P(RasterPaintKeyTest, AChangeDrawReadsGivesAnotherKey) {
  RasterViewPainter painter;
  const PictureView base = MakeView();
  const auto base_key = painter.KeyOf(base, FramePainting::kLeftOut);
  ASSERT_TRUE(base_key);
  // Compared as shared pointers, so the key must hold that very object, not a copy of the bytes.
  EXPECT_EQ(base_key->hold, Picture());  // the bytes stay alive while the key is kept
  EXPECT_EQ(painter.KeyOf(MakeView(), FramePainting::kLeftOut)->text, base_key->text);

  PictureView changed = MakeView();
  GetParam().apply(changed);
  const auto key = painter.KeyOf(changed, FramePainting::kLeftOut);
  ASSERT_TRUE(key);
  EXPECT_NE(key->text, base_key->text);
}

// Left moves by only 1e-9, so even the smallest difference in a double must change the key;
// NoPicture must still give a key, since a view with no picture still paints its fill.
INSTANTIATE_TEST_SUITE_P(
    Fields, RasterPaintKeyTest,
    ::testing::Values(Change{"Left", [](PictureView& v) { v.abs_left += 1e-9; }},
                      Change{"Top", [](PictureView& v) { v.abs_top = 21; }},
                      Change{"Width", [](PictureView& v) { v.width = 201; }},
                      Change{"Height", [](PictureView& v) { v.height = 149; }},
                      Change{"Fill", [](PictureView& v) { v.color = kClRed; }},
                      Change{"ClearBrush", [](PictureView& v) { v.brush_style = BrushStyle::kClear; }},
                      Change{"NotStretched", [](PictureView& v) { v.stretched = false; }},
                      Change{"AspectNotKept", [](PictureView& v) { v.keep_aspect_ratio = false; }},
                      Change{"Centred", [](PictureView& v) { v.center = true; }},
                      // Equal bytes elsewhere are another picture as far as the key goes.
                      Change{"OtherBytes",
                             [](PictureView& v) { v.picture = std::make_shared<const std::string>(*Picture()); }},
                      Change{"NoPicture", [](PictureView& v) { v.picture.reset(); }}),
    kx::test::CaseName());

// The bar code counterpart of MakeView, with the same box position and no frame width.
BarCodeView MakeBarCode() {
  BarCodeView view;
  view.name = "Code1";
  view.text = u"KX-0042";
  view.abs_left = 10;
  view.abs_top = 20;
  view.width = 200;
  view.height = 60;
  view.frame.width = 0;
  return view;
}

struct BarCodeChange {
  const char* name;
  std::function<void(BarCodeView&)> apply;
};

class RasterBarCodeKeyTest : public ::testing::TestWithParam<BarCodeChange> {};

TEST_P(RasterBarCodeKeyTest, AChangeDrawReadsGivesAnotherKey) {
  RasterViewPainter painter;
  const auto base_key = painter.KeyOf(MakeBarCode(), FramePainting::kLeftOut);
  ASSERT_TRUE(base_key);
  EXPECT_EQ(painter.KeyOf(MakeBarCode(), FramePainting::kLeftOut)->text, base_key->text);
  BarCodeView changed = MakeBarCode();
  GetParam().apply(changed);
  const auto key = painter.KeyOf(changed, FramePainting::kLeftOut);
  ASSERT_TRUE(key);
  EXPECT_NE(key->text, base_key->text);
}

// Height drops by a half, so fractional sizes count; the text cases change one letter, add a
// trailing space, empty it, or drop its last letter, and each must give another key.
INSTANTIATE_TEST_SUITE_P(
    Fields, RasterBarCodeKeyTest,
    ::testing::Values(BarCodeChange{"Left", [](BarCodeView& v) { v.abs_left += 1e-9; }},
                      BarCodeChange{"Top", [](BarCodeView& v) { v.abs_top = 21; }},
                      BarCodeChange{"Width", [](BarCodeView& v) { v.width = 201; }},
                      BarCodeChange{"Height", [](BarCodeView& v) { v.height = 59.5; }},
                      BarCodeChange{"Fill", [](BarCodeView& v) { v.color = kClNone; }},
                      BarCodeChange{"ClearBrush", [](BarCodeView& v) { v.brush_style = BrushStyle::kClear; }},
                      BarCodeChange{"OneLetter", [](BarCodeView& v) { v.text[6] = u'3'; }},
                      BarCodeChange{"Longer", [](BarCodeView& v) { v.text += u' '; }},
                      BarCodeChange{"Empty", [](BarCodeView& v) { v.text.clear(); }},
                      BarCodeChange{"Shorter", [](BarCodeView& v) { v.text.pop_back(); }}),
    kx::test::CaseName());

// The name and a frame left out are not read by Draw, so a view differing only in them shares the
// key.
TEST(RasterBarCodeKeyTest, OnlyWhatDrawReadsMakesTheKey) {
  RasterViewPainter painter;
  BarCodeView other = MakeBarCode();
  other.name = "Code2";  // a copy of the view on the next certificate
  other.frame.typ = 15;
  other.frame.width = 2;
  EXPECT_EQ(painter.KeyOf(other, FramePainting::kLeftOut)->text,
            painter.KeyOf(MakeBarCode(), FramePainting::kLeftOut)->text);
  // A picture in the same box is something else.
  PictureView picture = MakeView();
  // Same box as the bar code and no picture, so only the kind of view can tell the two keys apart.
  picture.width = 200;
  picture.height = 60;
  picture.picture.reset();
  EXPECT_NE(painter.KeyOf(picture, FramePainting::kLeftOut)->text,
            painter.KeyOf(MakeBarCode(), FramePainting::kLeftOut)->text);
  // Painted every time, so that each time it fails naming its own view.
  BarCodeView accented = MakeBarCode();
  // A letter outside what the symbol holds gives no key, so every such view is drawn and refused
  // again.
  accented.text = u"caf\u00e9";
  EXPECT_FALSE(painter.KeyOf(accented, FramePainting::kLeftOut));
  BarCodeView hatched = MakeBarCode();
  // A cross-hatched fill is one the painter cannot paint, so there is no key.
  hatched.brush_style = BrushStyle::kCross;
  EXPECT_FALSE(painter.KeyOf(hatched, FramePainting::kLeftOut));
  // Frame width 2 of type 15, asked to be painted, gives no key even though the same view keys
  // when its frame is left out.
  EXPECT_FALSE(painter.KeyOf(other, FramePainting::kPainted));
}

// Each of these views is asked for with its frame painted; the failure message names the class and
// view so a failing case can be found.
TEST(RasterPaintKeyTest, AViewItCannotPaintHasNoKey) {
  RasterViewPainter painter;
  // A red fill with a cross hatch is what makes this one unpaintable; a cross hatch with no fill
  // colour is not tested here.
  PictureView hatched = MakeView();
  hatched.color = kClRed;
  hatched.brush_style = BrushStyle::kCross;
  PictureView framed = MakeView();
  framed.frame.width = 2;
  framed.frame.typ = 15;
  // The same artwork as Picture but encoded as PNG, so only the format is different.
  PictureView not_jpeg = MakeView();
  not_jpeg.picture = std::make_shared<const std::string>(Encode(MakeArtwork(QSize(40, 30)), "png"));
  MemoView memo;
  memo.width = memo.height = 10;
  for (const View* view : std::vector<const View*>{&hatched, &framed, &not_jpeg, &memo}) {
    EXPECT_FALSE(painter.KeyOf(*view, FramePainting::kPainted)) << view->ClassName() << " " << view->name;
  }
  // Asked without its frame, the framed view is the plain one: the frame is no part of the key.
  ASSERT_TRUE(painter.KeyOf(framed, FramePainting::kLeftOut));
  // Both keys are built from views whose other fields are equal, so equal text proves the frame
  // was skipped.
  EXPECT_EQ(painter.KeyOf(framed, FramePainting::kLeftOut)->text, painter.KeyOf(MakeView(), FramePainting::kLeftOut)->text);
}

}  // namespace
}  // namespace kx::report::raster
