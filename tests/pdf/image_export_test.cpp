// The picture road: views painted into a bitmap, encoded as JPEG, stored once per
// page and placed by a matrix. A fake painter paints known colours so that the
// decoded images can be checked pixel by pixel.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "pdf/pdf_export.h"
#include "report/report.h"
#include "report/report_exporter.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using report::RgbBitmap;
using report::View;
using test::RunCommand;

// Paints each view's box in its fill colour (red when it has none), snapped to
// whole pixels, and remembers how it was asked to paint.
class FakePainter : public report::ViewPainter {
 public:
  // One Draw request as the fake saw it: the view's name, the scales and offsets passed in, the
  // bitmap's size, the frame width the view held at that moment and the frame mode asked for.
  // Tests read the first call for scale and offset, and every call for the frame.
  struct Call {
    std::string name;
    double scale_x, scale_y, offset_x, offset_y;
    int width, height;
    double frame_width;
    report::FramePainting frame;
  };
  // Appended on each Draw, in order, and never cleared by the painter itself, so a test that
  // exports more than once clears it first.
  std::vector<Call> calls;
  // The real bounds reach this far beyond the box on each side.
  double grow_left = 0, grow_top = 0, grow_right = 0, grow_bottom = 0;
  // When set, Draw throws once the row it is about to fill is at least half the box's height below
  // the box's own top. The box's top is used rather than the bitmap's, so the throw comes in
  // whichever band holds that row.
  bool fail = false;

  // Widens the view's box by the grow fields. A negative grow shrinks it: grow_right = -45 on a
  // 40-wide box gives a right edge 5 pixels left of the left edge.
  report::RealBounds GetRealBounds(const View& v) const override {
    return {v.abs_left - grow_left, v.abs_top - grow_top, v.abs_left + v.width + grow_right,
            v.abs_top + v.height + grow_bottom};
  }

  // Maps the box through coordinate * scale + offset, rounds each edge and clips the result to the
  // bitmap, so a band whose offset puts the box partly outside only fills its own rows. Example: a
  // box at left 40 with scale 2 and offset 2 - 80 = -78 starts at column 2.
  void Draw(const View& v, RgbBitmap& b, double sx, double sy, double ox, double oy,
            report::FramePainting frame) override {
    calls.push_back({v.name, sx, sy, ox, oy, b.width, b.height, v.frame.width, frame});
    // Views without a colour get the constant 0x0000FF; the page-background test reads that back
    // as a high first channel.
    const std::uint32_t rgb = v.color == report::kClNone ? 0x0000FF : report::ColorToRgb(v.color);
    // Left and right are clamped to the bitmap; top and bottom are not, because the failure test
    // below measures from the unclamped top.
    const int x0 = std::max(0, int(std::lround(v.abs_left * sx + ox)));
    const int x1 = std::min(b.width, int(std::lround((v.abs_left + v.width) * sx + ox)));
    const int top = int(std::lround(v.abs_top * sy + oy));
    const int bottom = int(std::lround((v.abs_top + v.height) * sy + oy));
    // Only the rows of the box that fall inside this bitmap are visited.
    for (int y = std::max(0, top); y < std::min(b.height, bottom); ++y) {
      // Fails half way down the box, wherever the bitmap's rows begin.
      if (fail && y - top >= (bottom - top) / 2) throw std::runtime_error("painting failed");
      for (int x = x0; x < x1; ++x) {
        // Rows are addressed through the stride, not width * 3, so padded rows are handled; each
        // pixel takes three bytes.
        std::uint8_t* p = b.pixels + std::ptrdiff_t(y) * b.stride + 3 * x;
        p[0] = report::RedOf(rgb);
        p[1] = report::GreenOf(rgb);
        p[2] = report::BlueOf(rgb);
      }
    }
  }
};

// One image XObject as found in the written file.
struct Image {
  std::uint32_t object = 0;
  int width = 0, height = 0;
  std::string dictionary;
  std::string data;  // the stream bytes as written
};

// Every image object of a document we wrote (unencrypted dictionary lines are plain).
std::vector<Image> ImagesOf(const std::string& pdf) {
  // Finds each "/Subtype /Image" line, reads the object number from the "N 0 obj" line before it,
  // and keeps the dictionary up to its closing ">>". It then reads /Width, /Height and /Length and
  // slices /Length bytes after "stream", which starts 12 characters after the dictionary's end.
  std::vector<Image> images;
  std::size_t at = 0;
  while ((at = pdf.find("/Subtype /Image\r\n", at)) != std::string::npos) {
    Image image;
    const std::size_t obj_line = pdf.rfind(" 0 obj\r\n", at);
    // Searching back from just before " 0 obj" finds the line break that ends the previous line;
    // the object number lies between it and " 0 obj".
    const std::size_t line_start = pdf.rfind("\r\n", obj_line - 1);
    image.object = static_cast<std::uint32_t>(std::stoul(pdf.substr(line_start + 2, obj_line - line_start - 2)));
    const std::size_t dict_end = pdf.find(">>\r\nstream\r\n", at);
    image.dictionary = pdf.substr(obj_line, dict_end - obj_line + 2);
    auto number = [&](const std::string& key) {
      const std::size_t k = image.dictionary.find(key);
      // A key that is not in the dictionary gives -1.
      return k == std::string::npos ? -1 : std::stoi(image.dictionary.substr(k + key.size()));
    };
    image.width = number("/Width ");
    image.height = number("/Height ");
    const int length = number("/Length ");
    image.data = pdf.substr(dict_end + 12, std::size_t(length));
    // Exactly 21 characters must follow the data, so a /Length that is one byte off fails here.
    EXPECT_EQ(pdf.substr(dict_end + 12 + std::size_t(length), 21), "\r\nendstream\r\nendobj\r\n");
    images.push_back(image);
    // The next search starts after this dictionary, so each image is found once.
    at = dict_end;
  }
  return images;
}

// Decoded pixels, three bytes each, packed row after row with no padding; At gives the first byte
// of pixel (x, y).
struct Decoded {
  int width = 0, height = 0, components = 0;
  std::vector<std::uint8_t> pixels;
  const std::uint8_t* At(int x, int y) const { return &pixels[(std::size_t(y) * width + x) * 3]; }
};

// Decodes from memory with libjpeg, asking for RGB output so At always sees three channels.
// components keeps the file's own count from the header. Scanlines are read one at a time straight
// into their row of the vector.
Decoded Decode(const std::string& jpeg) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  Decoded d{int(cinfo.output_width), int(cinfo.output_height), cinfo.num_components, {}};
  d.pixels.resize(std::size_t(d.width) * d.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &d.pixels[std::size_t(cinfo.output_scanline) * d.width * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return d;
}

// The luminance quantisation table (zig-zag order) and whether the frame is baseline.
struct JpegHeader {
  std::vector<int> luma_table;
  bool baseline = false;
  int components = 0;
};

// Walks the marker segments after the two-byte start marker. Each segment holds FF, a marker byte
// and a big-endian length that counts itself, so the next one begins 2 + length further on. The
// walk stops at the start-of-scan marker, because coded data follows it.
JpegHeader ReadHeader(const std::string& jpeg) {
  JpegHeader h;
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
    const unsigned marker = static_cast<unsigned char>(jpeg[i + 1]);
    const std::size_t length =
        (std::size_t(static_cast<unsigned char>(jpeg[i + 2])) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
    // Only the first quantisation table with id 0 (the low nibble) is kept, as 64 single bytes.
    if (marker == 0xDB && h.luma_table.empty() && (jpeg[i + 4] & 0x0F) == 0) {
      for (int k = 0; k < 64; ++k) h.luma_table.push_back(static_cast<unsigned char>(jpeg[i + 5 + k]));
    }
    if (marker == 0xC0) h.baseline = true;
    // For SOF0 and SOF2 the component count sits 9 bytes past the marker: two marker bytes, two
    // length bytes, one precision byte, two height bytes and two width bytes.
    if (marker == 0xC0 || marker == 0xC2) h.components = static_cast<unsigned char>(jpeg[i + 9]);
    if (marker == 0xDA) break;
    i += 2 + length;
  }
  return h;
}

// The standard luminance table (zig-zag order) scaled for a quality as the JPEG
// group's code does, limited to 1..255 for baseline.
std::vector<int> ExpectedLumaTable(int quality) {
  static const int kZigZagLuma[64] = {16, 11, 12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16, 19,  24,  40,
                                      26, 24, 22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61, 60,  57,  51,
                                      56, 55, 64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80, 109, 81,  87,
                                      95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
  // Quality 90 gives scale 200 - 180 = 20, and the first entry 16 becomes (16 * 20 + 50) / 100 =
  // 3. Quality 95 gives scale 10, and 16 becomes 2.
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::vector<int> t;
  // Entries are clamped to 1..255, so low qualities cannot push a value out of one byte or down to
  // zero.
  for (int v : kZigZagLuma) t.push_back(std::clamp((v * scale + 50) / 100, 1, 255));
  return t;
}

// A page of 279.4 x 215.9 mm in landscape with one margin on all four sides; a margin of 10 leaves
// 259.4 x 195.9 mm for the background test.
std::unique_ptr<report::ReportPage> LetterLandscape(double margin) {
  auto page = std::make_unique<report::ReportPage>();
  page->paper_width = 279.4;
  page->paper_height = 215.9;
  page->orientation = report::Orientation::kLandscape;
  page->left_margin = page->top_margin = page->right_margin = page->bottom_margin = margin;
  return page;
}

// Sets the view's name and box and moves it into the page's objects. The returned reference points
// at the heap object, which the page now owns, so it stays valid while the page lives.
template <typename T>
T& Place(report::ReportPage& page, std::unique_ptr<T> view, const std::string& name, double left, double top,
         double width, double height) {
  view->name = name;
  view->left = left;
  view->top = top;
  view->width = width;
  view->height = height;
  T& ref = *view;
  page.objects.push_back(std::move(view));
  return ref;
}

// A 3000 x 718.11 report-pixel picture at a fractional position. At scale 1 it becomes a 3001 x
// 719 bitmap placed as 2250 x 538.58 points (times 0.75).
report::PictureView& CertificatePicture(report::ReportPage& page) {
  return Place(page, std::make_unique<report::PictureView>(), "Picture1", 9.56521739, 10.43478261, 3000.0,
               718.11023622);
}

// ok is what ExportReport returned; error is the last text passed to show_error.
struct ExportRun {
  std::string pdf;
  bool ok = false;
  std::string error;
};

class ImageExportTest : public ::testing::Test {
 protected:
  // Uncompressed output keeps dictionaries as plain text for ImagesOf. The fixed GUID text and
  // clock make two exports of the same report repeatable.
  ImageExportTest() {
    exporter_.filter().show_dialog = false;
    exporter_.settings().compressed = false;
    exporter_.new_guid_text = [] { return std::string("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"); };
    exporter_.clock = [] { return std::time_t(1700000000); };
    exporter_.painter = &painter_;
  }

  // Appends a prepared page and returns it; the reference stays valid because the vector holds the
  // page by unique_ptr.
  report::ReportPage& AddPage(double margin = 0) {
    report_.prepared_pages().push_back(LetterLandscape(margin));
    return *report_.prepared_pages().back();
  }

  // Each call writes into a fresh string stream, but the same exporter is reused, so state such as
  // image numbering carries over from one call to the next.
  ExportRun Export() {
    std::ostringstream out;
    exporter_.filter().stream = &out;
    ExportRun run;
    report::ExportEnvironment env;
    env.show_error = [&](const std::string&, const std::string& text) { run.error = text; };
    run.ok = report::ExportReport(report_, exporter_, env);
    run.pdf = out.str();
    return run;
  }

  // Writes the document to a file for the external readers.
  std::string Save(const std::string& pdf, const std::string& name = "out.pdf") {
    const auto path = dir_ / name;
    test::WriteFile(path, pdf);
    return path.string();
  }

  // Runs "qpdf --check" on a saved copy and passes --password only when one is given. Both the
  // exit code and qpdf's summary line must say the file is clean.
  void ExpectQpdfClean(const std::string& pdf, const std::string& password = "") {
    KX_REQUIRE_PROGRAM("qpdf");
    std::vector<std::string> argv = {"qpdf", "--check"};
    if (!password.empty()) argv.push_back("--password=" + password);
    argv.push_back(Save(pdf, "check.pdf"));
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("No syntax or stream encoding errors"));
  }

  // "pdfimages -list" rows: page, width, height, encoding.
  struct ListedImage {
    int page, width, height;
    std::string enc;
  };
  // Skips the two header lines of "pdfimages -list" and reads whitespace-separated columns. A line
  // that does not parse fully is dropped.
  std::vector<ListedImage> PdfImagesList(const std::string& pdf) {
    std::vector<ListedImage> rows;
    const auto r = RunCommand({"pdfimages", "-list", Save(pdf, "list.pdf")});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream f(line);
      ListedImage row;
      int num;
      std::string type, color, comp, bpc;
      // The image number, type, colour, component and bits columns are read only to reach the
      // encoding column.
      f >> row.page >> num >> type >> row.width >> row.height >> color >> comp >> bpc >> row.enc;
      if (f) rows.push_back(row);
    }
    return rows;
  }

  // Overlapping matches count too, because each search resumes one character after the last hit.
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // The report owns the prepared pages; dir_ holds the files handed to the external tools.
  report::Report report_;
  PdfExport exporter_;
  FakePainter painter_;
  test::TempDir dir_;
};

// ---- the certificate's background picture ----------------------------------

TEST_F(ImageExportTest, CertificatePictureAtScreenResolution) {
  // A 10 mm margin puts the picture's corner at 10 mm plus its own fractional offset.
  CertificatePicture(AddPage(10));
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;

  const auto images = ImagesOf(run.pdf);
  ASSERT_EQ(images.size(), 1u);
  // 3000 report pixels at scale 1, plus one pixel.
  EXPECT_EQ(images[0].width, 3001);
  EXPECT_EQ(images[0].height, 719);
  EXPECT_THAT(run.pdf, HasSubstr("q\r\n2250.00 0 0 538.58 "));
  EXPECT_EQ(ReadHeader(images[0].data).luma_table, ExpectedLumaTable(90));

  // The painter was asked for scale 1 with the box's corner at the bitmap's origin.
  ASSERT_FALSE(painter_.calls.empty());
  const auto& first = painter_.calls.front();
  EXPECT_EQ(first.scale_x, 1);
  // The page margin in pixels plus the box's left edge, rounded and negated, moves the box's
  // corner to column 0 of the bitmap.
  EXPECT_EQ(first.offset_x, -std::nearbyint(10 * report::kPixelsPerMm + 9.56521739));
  EXPECT_EQ(first.offset_y, -std::nearbyint(10 * report::kPixelsPerMm + 10.43478261));

  KX_REQUIRE_PROGRAM("pdfimages");
  const auto listed = PdfImagesList(run.pdf);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].width, 3001);
  EXPECT_EQ(listed[0].height, 719);
  EXPECT_EQ(listed[0].enc, "jpeg");
  ExpectQpdfClean(run.pdf);
}

// With print_optimized the scale is 3: the width is 3000 * 3 + 3 = 9003 and the height is
// round(718.11 * 3) + 3 = 2154 + 3 = 2157, while the matrix stays in points.
TEST_F(ImageExportTest, CertificatePicturePrintOptimized) {
  exporter_.settings().print_optimized = true;
  CertificatePicture(AddPage(10));
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;

  const auto images = ImagesOf(run.pdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 9003);
  EXPECT_EQ(images[0].height, 2157);
  const JpegHeader header = ReadHeader(images[0].data);
  EXPECT_TRUE(header.baseline);
  EXPECT_EQ(header.components, 3);
  EXPECT_EQ(header.luma_table, ExpectedLumaTable(90));
  // x = (10 mm + 2.53 mm) in points plus the page's small margin offset; y = the picture's bottom.
  const std::size_t q = run.pdf.find("q\r\n2250.00 0 0 538.58 ");
  ASSERT_NE(q, std::string::npos);
  // The whole placement is checked as one string: save, matrix, draw, restore.
  EXPECT_EQ(run.pdf.substr(q, run.pdf.find("Q\r\n", q) + 3 - q),
            "q\r\n2250.00 0 0 538.58 36.02 36.75 cm\r\n/Im0 Do\r\nQ\r\n");
  // The page's resources name the image Im0 with the object number read back from the file.
  EXPECT_THAT(run.pdf, HasSubstr("/XObject << /Im0 " + std::to_string(images[0].object) + " 0 R >>\r\n"));
  EXPECT_EQ(painter_.calls.front().scale_x, 3);

  const Decoded d = Decode(images[0].data);
  EXPECT_EQ(d.width, 9003);
  EXPECT_EQ(d.components, 3);

  KX_REQUIRE_PROGRAM("pdfimages");
  const auto listed = PdfImagesList(run.pdf);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].width, 9003);
  EXPECT_EQ(listed[0].height, 2157);
  EXPECT_EQ(listed[0].enc, "jpeg");
  ExpectQpdfClean(run.pdf);
}

// ---- scale, shift and bitmap size ------------------------------------------

struct ScaleCase {
  // The printed name of the case.
  const char* label;
  std::function<std::unique_ptr<View>()> make;
  bool print_optimized;
  // The scale the painter is expected to get, which is also the bitmap's multiple: width = scale +
  // 100 * scale.
  int scale;
  // The columns of white the painter's offset leaves before the fill.
  int shift;
  int quality;
};

class ImageScaleTest : public ImageExportTest, public ::testing::WithParamInterface<ScaleCase> {};

// Each maker builds one kind of view; the box is set by the test, and red fills make the decoded
// colour easy to check.
std::unique_ptr<View> BarCode() {
  auto v = std::make_unique<report::BarCodeView>();
  v->color = report::kClRed;
  return v;
}
std::unique_ptr<View> HatchedMemo() {
  auto v = std::make_unique<report::MemoView>();
  v->brush_style = report::BrushStyle::kDiagCross;
  v->color = report::kClRed;
  return v;
}
std::unique_ptr<View> HtmlMemo() {
  auto v = std::make_unique<report::MemoView>();
  v->brush_style = report::BrushStyle::kClear;
  v->allow_html_tags = true;
  v->text = u"<b>bold</b>";
  v->color = report::kClRed;
  return v;
}
std::unique_ptr<View> Generic() { return std::make_unique<report::GenericView>("TGaugeView"); }
std::unique_ptr<View> HatchedGeneric() {
  auto v = std::make_unique<report::GenericView>("TGaugeView");
  v->brush_style = report::BrushStyle::kHorizontal;
  return v;
}

// The view is 100 x 20 at (40, 30) on a page without margins. For the bar code at scale 2 the
// bitmap is 2 + 200 = 202 wide and offset_x = 2 - 80 = -78.
TEST_P(ImageScaleTest, ScaleShiftAndQuality) {
  const ScaleCase& c = GetParam();
  exporter_.settings().print_optimized = c.print_optimized;
  auto& page = AddPage();
  auto view = c.make();
  view->name = "V";
  view->left = 40;
  view->top = 30;
  view->width = 100;
  view->height = 20;
  page.objects.push_back(std::move(view));
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;

  const auto images = ImagesOf(run.pdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, c.scale + 100 * c.scale);
  EXPECT_EQ(images[0].height, c.scale + 20 * c.scale);
  EXPECT_EQ(ReadHeader(images[0].data).luma_table, ExpectedLumaTable(c.quality));
  ASSERT_FALSE(painter_.calls.empty());
  EXPECT_EQ(painter_.calls.front().scale_x, c.scale);
  EXPECT_EQ(painter_.calls.front().offset_x, c.shift - 40.0 * c.scale);
  // The matrix is 75 x 15 points at x = 30 for every case, so the scale changes only the bitmap,
  // never the placement.
  EXPECT_THAT(run.pdf, HasSubstr("q\r\n75.00 0 0 15.00 30.00 "));

  // The fill starts `shift` columns into the bitmap; the columns before stay white.
  const Decoded d = Decode(images[0].data);
  const int mid = d.height / 2;
  const std::uint8_t* left = d.At(0, mid);
  const std::uint8_t* inside = d.At(c.shift + 4, mid);
  // Column 0 is white (high green) only when the fill was shifted; otherwise it is red (low
  // green).
  if (c.shift > 0) {
    EXPECT_GT(left[1], 200) << c.label;
  } else {
    EXPECT_LT(left[1], 60) << c.label;
  }
  // Four columns into the fill the pixel must be clearly red; the bounds leave room for JPEG
  // rounding.
  EXPECT_GT(inside[0], 190) << c.label;
  EXPECT_LT(inside[1], 60) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Views, ImageScaleTest,
                         ::testing::Values(ScaleCase{"bar code", BarCode, false, 2, 2, 95},
                                           ScaleCase{"bar code, print", BarCode, true, 3, 0, 95},
                                           ScaleCase{"hatched memo, print", HatchedMemo, true, 1, 0, 90},
                                           ScaleCase{"html memo", HtmlMemo, false, 3, 0, 90},
                                           ScaleCase{"other view", Generic, false, 1, 0, 90},
                                           ScaleCase{"other view, print", Generic, true, 3, 0, 90},
                                           ScaleCase{"hatched other view, print", HatchedGeneric, true, 1, 0, 90}),
                         [](const auto& case_info) {
                           // Test names allow only letters, digits and underscores, so every other
                           // character becomes '_'.
                           std::string name = case_info.param.label;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(ImageExportTest, BitmapSizeRoundsHalvesToEven) {
  // Widths whose scaled size ends in .5: 100.5 -> 100 and 101.5 -> 102, plus one scale step.
  auto& page = AddPage();
  Place(page, std::make_unique<report::GenericView>(), "A", 0, 0, 100.5, 10.5);
  Place(page, std::make_unique<report::GenericView>(), "B", 0, 100, 101.5, 11.5);
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;
  const auto images = ImagesOf(run.pdf);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].width, 101);
  EXPECT_EQ(images[0].height, 11);
  EXPECT_EQ(images[1].width, 103);
  EXPECT_EQ(images[1].height, 13);
}

// ---- real bounds beyond the box --------------------------------------------

struct OverhangCase {
  // How far the painter's real bounds reach beyond the box on each side.
  double grow_left, grow_right;
  double expected_ox;  // report pixels left of the box
};

class ImageOverhangTest : public ImageExportTest, public ::testing::WithParamInterface<OverhangCase> {};

// The bitmap covers the real width: for grows 4 and 8, rw = 212 and the width is 213. The matrix
// is 159.00 points wide, 30.00 points high and starts at (100 - 6) * 0.75 = 70.50.
TEST_P(ImageOverhangTest, PlacesTheRealBounds) {
  const auto c = GetParam();
  painter_.grow_left = c.grow_left;
  painter_.grow_right = c.grow_right;
  Place(AddPage(), std::make_unique<report::GenericView>(), "V", 100, 50, 200, 40);
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;
  const auto images = ImagesOf(run.pdf);
  ASSERT_EQ(images.size(), 1u);
  const double rw = 200 + c.grow_left + c.grow_right;
  EXPECT_EQ(images[0].width, 1 + int(std::nearbyint(rw)));
  char matrix[96];
  std::snprintf(matrix, sizeof matrix, "q\r\n%.2f 0 0 30.00 %.2f ", rw * 0.75, (100 - c.expected_ox) * 0.75);
  EXPECT_THAT(run.pdf, HasSubstr(matrix)) << matrix;
  // Without a margin the painter's offset is just the negated left edge of the placed area.
  EXPECT_EQ(painter_.calls.front().offset_x, -(100 - c.expected_ox));
}

// Each case is the pair of grows and the left shift the placement is expected to take.
INSTANTIATE_TEST_SUITE_P(Bounds, ImageOverhangTest,
                         ::testing::Values(OverhangCase{0, 0, 0},    // the box itself
                                           OverhangCase{0, 8, 0},    // only to the right: starts at the box
                                           OverhangCase{8, 0, 8},    // only to the left
                                           OverhangCase{4, 8, 6}));  // both sides: split evenly

// ---- what is not drawn -----------------------------------------------------

TEST_F(ImageExportTest, PageBackgroundFollowsTheSetting) {
  // Pages and recorded calls are cleared each round, so the second run sees only its own page.
  for (bool background : {false, true}) {
    SCOPED_TRACE(background);
    report_.prepared_pages().clear();
    painter_.calls.clear();
    exporter_.settings().background = background;
    AddPage(10);  // no colour, frame or picture: an empty page
    const ExportRun run = Export();
    ASSERT_TRUE(run.ok) << run.error;
    const auto images = ImagesOf(run.pdf);
    if (!background) {
      EXPECT_TRUE(images.empty());
      EXPECT_THAT(run.pdf, Not(HasSubstr("/XObject")));
      continue;
    }
    ASSERT_EQ(images.size(), 1u);
    // The printable area: 259.4 x 195.9 mm at 3.77953 pixels per millimetre, plus one pixel.
    EXPECT_EQ(images[0].width, 1 + int(std::nearbyint(259.4 * report::kPixelsPerMm)));
    EXPECT_EQ(images[0].height, 1 + int(std::nearbyint(195.9 * report::kPixelsPerMm)));
    // The background has no colour, so the fake fills it with its no-colour constant.
    const Decoded d = Decode(images[0].data);  // the fake paints views without a colour red
    EXPECT_GT(d.At(d.width / 2, d.height / 2)[0], 200);
    // The background is painted as a view named "_pagebackground".
    EXPECT_EQ(painter_.calls.front().name, "_pagebackground");
  }
}

TEST_F(ImageExportTest, ZeroSizedViewsGiveNeitherImageNorFrame) {
  auto& page = AddPage();
  // Zero width, zero height and negative width, each with a 2-pixel blue frame on all sides.
  for (auto [w, h] : {std::pair{0.0, 20.0}, {50.0, 0.0}, {-5.0, 20.0}}) {
    auto& v = Place(page, std::make_unique<report::GenericView>(), "Z", 10, 10, w, h);
    v.frame.typ = report::kFtAll;
    v.frame.SetAll(2, report::kClBlue, report::FrameStyle::kSolid);
  }
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_TRUE(ImagesOf(run.pdf).empty());
  // No stroke colour operator means no frame was drawn either.
  EXPECT_THAT(run.pdf, Not(HasSubstr(" RG\r\n")));
  EXPECT_THAT(run.pdf, Not(HasSubstr("/XObject")));
  EXPECT_TRUE(painter_.calls.empty());
}

// ---- reuse and numbering ---------------------------------------------------

TEST_F(ImageExportTest, SamePictureTwiceOnOnePageIsStoredOnce) {
  // A and B paint the same pixels and share one image drawn twice; C, one pixel wider, gets its
  // own.
  auto& page = AddPage();
  Place(page, std::make_unique<report::GenericView>(), "A", 10, 10, 60, 30);
  Place(page, std::make_unique<report::GenericView>(), "B", 10, 10, 60, 30);  // same painted pixels
  Place(page, std::make_unique<report::GenericView>(), "C", 10, 10, 61, 30);  // one pixel wider
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;
  const auto images = ImagesOf(run.pdf);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(Count(run.pdf, "/Im0 Do\r\n"), 2);
  EXPECT_EQ(Count(run.pdf, "/Im1 Do\r\n"), 1);
  // The resource dictionary lists both images in the order they were first drawn.
  EXPECT_THAT(run.pdf, HasSubstr("/XObject << /Im0 " + std::to_string(images[0].object) + " 0 R /Im1 " +
                                 std::to_string(images[1].object) + " 0 R >>\r\n"));
  ExpectQpdfClean(run.pdf);
}

// Reuse holds only within a page: the second page writes the same bytes again as a new, higher
// object named Im1.
TEST_F(ImageExportTest, SamePictureOnTwoPagesIsStoredTwiceWithTheNextNumber) {
  Place(AddPage(), std::make_unique<report::GenericView>(), "A", 10, 10, 60, 30);
  Place(AddPage(), std::make_unique<report::GenericView>(), "A", 10, 10, 60, 30);
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;
  const auto images = ImagesOf(run.pdf);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].data, images[1].data);
  EXPECT_GT(images[1].object, images[0].object);
  EXPECT_THAT(run.pdf, HasSubstr("/XObject << /Im0 " + std::to_string(images[0].object) + " 0 R >>"));
  EXPECT_THAT(run.pdf, HasSubstr("/XObject << /Im1 " + std::to_string(images[1].object) + " 0 R >>"));
  ExpectQpdfClean(run.pdf);
}

// The exporter keeps its image counter between exports, so the second document starts at Im1.
TEST_F(ImageExportTest, NumberingContinuesInTheNextExport) {
  Place(AddPage(), std::make_unique<report::GenericView>(), "A", 10, 10, 60, 30);
  ASSERT_TRUE(Export().ok);
  const ExportRun second = Export();
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_THAT(second.pdf, HasSubstr("/Im1 Do"));
  EXPECT_THAT(second.pdf, Not(HasSubstr("/Im0")));
  ExpectQpdfClean(second.pdf);
}

// A stream that takes this many bytes and then fails, as a full disk does.
class FailingBuffer : public std::streambuf {
 public:
  // A streambuf without a put area sends each character to overflow, so room counts characters
  // exactly. Once room is used up it returns eof, which fails the stream's writes.
  explicit FailingBuffer(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }

 private:
  std::size_t room_;
};

// A separate exporter measures where the image object ends ("endobj" plus its 8 characters),
// leaving the fixture's numbering untouched. The failing stream then takes the image and 5 more
// bytes before it fails.
TEST_F(ImageExportTest, WriteFailureWhileFinishingAPageDoesNotLeaveItsImagesCached) {
  Place(AddPage(), std::make_unique<report::GenericView>(), "A", 10, 10, 60, 30);
  const std::size_t image_end = [&] {
    PdfExport probe;
    probe.filter().show_dialog = false;
    probe.settings().compressed = false;
    probe.painter = &painter_;
    std::ostringstream out;
    probe.filter().stream = &out;
    EXPECT_TRUE(report::ExportReport(report_, probe));
    return out.str().find("endobj", out.str().find("/Subtype /Image")) + 8;
  }();
  // The image object is written; the page's content stream after it is not.
  FailingBuffer full(image_end + 5);
  std::ostream failing(&full);
  exporter_.filter().stream = &failing;
  std::string error;
  report::ExportEnvironment env;
  env.show_error = [&](const std::string&, const std::string& text) { error = text; };
  EXPECT_FALSE(report::ExportReport(report_, exporter_, env));
  EXPECT_THAT(error, HasSubstr("Cannot write"));

  const ExportRun next = Export();
  ASSERT_TRUE(next.ok) << next.error;
  const auto images = ImagesOf(next.pdf);
  ASSERT_EQ(images.size(), 1u);
  // The failed export used Im0, so the image is written again as a new object named Im1 instead of
  // being taken from that export.
  EXPECT_THAT(next.pdf, HasSubstr("/XObject << /Im1 " + std::to_string(images[0].object) + " 0 R >>"));
  EXPECT_THAT(next.pdf, HasSubstr("/Im1 Do"));
  ExpectQpdfClean(next.pdf);
}

// ---- frame, failures, painter ----------------------------------------------

TEST_F(ImageExportTest, FrameIsStrokedAfterTheImageNotPainted) {
  // A 2-pixel blue frame on the top side only.
  auto& v = Place(AddPage(), std::make_unique<report::GenericView>(), "F", 10, 10, 60, 30);
  v.frame.typ = report::kFtTop;
  v.frame.SetAll(2, report::kClBlue, report::FrameStyle::kSolid);
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_FALSE(painter_.calls.empty());
  // The painter is asked to leave the frame out; the view it is shown keeps its frame.
  for (const auto& call : painter_.calls) {
    // Every band is asked to leave the frame out, yet the view it is shown still reports width 2.
    EXPECT_EQ(call.frame, report::FramePainting::kLeftOut);
    EXPECT_EQ(call.frame_width, 2);
  }
  const std::size_t placed = run.pdf.find("/Im0 Do\r\nQ\r\n");
  ASSERT_NE(placed, std::string::npos);
  // Frame colour, side colour, dash, width 1.50 and the top side, in that order.
  const std::string stroke = "/Im0 Do\r\nQ\r\n0.00 0.00 1.00 RG\r\n0.00 0.00 1.00 RG\r\n[] 0 d\r\n1.50 w\r\n7.50 ";
  // The stroke comes right after the image's restore. 1.50 is 2 * 0.75, and 7.50 is the box's left
  // edge 10 * 0.75.
  EXPECT_EQ(run.pdf.substr(placed, stroke.size()), stroke);
  const auto& page = *report_.prepared_pages().front();
  // After the export the view still has its frame width.
  EXPECT_EQ(static_cast<View&>(*page.objects.front()).frame.width, 2);
}

// Half a picture would pass for the whole one.
TEST_F(ImageExportTest, APaintingErrorFailsTheExportNamingTheView) {
  // A 64-high box makes the fake throw at row 32.
  painter_.fail = true;
  Place(AddPage(), std::make_unique<report::GenericView>(), "F", 0, 0, 64, 64).color = report::kClBlue;
  const ExportRun run = Export();
  EXPECT_FALSE(run.ok);
  EXPECT_THAT(run.error, HasSubstr("View \"F\" could not be painted: painting failed"));
  // No image object is written for the view that failed.
  EXPECT_TRUE(ImagesOf(run.pdf).empty());
  // The same view painted without the failure is written.
  painter_.fail = false;
  const ExportRun again = Export();
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(ImagesOf(again.pdf).size(), 1u);
}

TEST_F(ImageExportTest, WithoutPainterTheImageIsWhite) {
  // With no painter the bitmap keeps its white fill; 250 leaves room for JPEG rounding.
  exporter_.painter = nullptr;
  Place(AddPage(), std::make_unique<report::GenericView>(), "W", 10, 10, 40, 20);
  const ExportRun run = Export();
  ASSERT_TRUE(run.ok) << run.error;
  const auto images = ImagesOf(run.pdf);
  ASSERT_EQ(images.size(), 1u);
  const Decoded d = Decode(images[0].data);
  for (std::uint8_t v : d.pixels) ASSERT_GE(v, 250);
}

// At scale 3 the huge view is 30000 * 3 + 3 = 90003 by 20 * 3 + 3 = 63 pixels. The small view
// before it on the page is already written.
TEST_F(ImageExportTest, TooLargeBitmapEndsTheExportWithAnError) {
  exporter_.settings().print_optimized = true;
  auto& page = AddPage();
  Place(page, std::make_unique<report::GenericView>(), "Small", 0, 0, 20, 20);
  Place(page, std::make_unique<report::GenericView>(), "Huge", 0, 0, 30000, 20);  // 90003 pixels wide
  const ExportRun run = Export();
  EXPECT_FALSE(run.ok);
  EXPECT_THAT(run.error, HasSubstr("The image of view \"Huge\" is too large: 90003 x 63 pixels"));
  // The document is still completed with the page so far.
  EXPECT_EQ(ImagesOf(run.pdf).size(), 1u);
  ExpectQpdfClean(run.pdf);
}

// The real width is 40 - 45 = -5, so the bitmap would be -5 + 1 = -4 by 20 + 1 = 21 pixels. The
// frame width of 3 does not enter the size.
TEST_F(ImageExportTest, BoundsWithoutSizeEndTheExportWithAnError) {
  painter_.grow_right = -45;  // the painter claims to end before it starts
  Place(AddPage(), std::make_unique<report::GenericView>(), "Inside-out", 0, 0, 40, 20).frame.width = 3;
  const ExportRun run = Export();
  EXPECT_FALSE(run.ok);
  EXPECT_THAT(run.error, HasSubstr("The image of view \"Inside-out\" has no size: -4 x 21 pixels"));
  EXPECT_TRUE(ImagesOf(run.pdf).empty());
  // The size check comes before any painting.
  EXPECT_TRUE(painter_.calls.empty());
  // The frame width is given back on the error path too.
  EXPECT_EQ(static_cast<View&>(*report_.prepared_pages().front()->objects.front()).frame.width, 3);
}

// Fractional boxes put rounding on band edges. Band heights go from 0 through 1, 7 and 32 to
// 100000, taller than any bitmap here, and the first run's bytes are the reference.
TEST_F(ImageExportTest, BandsGiveTheSameDocumentAsOneBitmap) {
  auto& page = AddPage(10);
  Place(page, std::make_unique<report::GenericView>(), "A", 3.3, 7.7, 300.25, 211.6).color = report::kClLime;
  Place(page, std::make_unique<report::BarCodeView>(), "B", 50.5, 300.5, 120, 45);
  exporter_.settings().print_optimized = true;
  std::string reference;
  for (int rows : {0, 1, 7, 32, 100000}) {
    SCOPED_TRACE(rows);
    exporter_.images().set_band_rows(rows);
    ExportRun run = Export();
    ASSERT_TRUE(run.ok) << run.error;
    // Image numbers continue between exports; compare the images themselves.
    std::string images;
    for (const auto& image : ImagesOf(run.pdf)) images += image.data;
    if (reference.empty()) {
      reference = images;
    } else {
      EXPECT_TRUE(images == reference);
    }
  }
}

// The same view exported plain and with a user password: the encrypted stream must keep the plain
// one's length while its bytes differ.
TEST_F(ImageExportTest, ProtectedImageStreamKeepsItsLength) {
  Place(AddPage(), std::make_unique<report::GenericView>(), "P", 10, 10, 80, 40).color = report::kClLime;
  const ExportRun plain = Export();
  ASSERT_TRUE(plain.ok) << plain.error;
  exporter_.settings().user_password = "secret";
  const ExportRun locked = Export();
  ASSERT_TRUE(locked.ok) << locked.error;

  const auto a = ImagesOf(plain.pdf);
  const auto b = ImagesOf(locked.pdf);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].data.size(), b[0].data.size());
  EXPECT_NE(a[0].data, b[0].data);
  ExpectQpdfClean(locked.pdf, "secret");

  // Decrypted by qpdf, the stream is the same JPEG again.
  KX_REQUIRE_PROGRAM("qpdf");
  const std::string in = Save(locked.pdf, "locked.pdf");
  const std::string out = (dir_ / "open.pdf").string();
  // --stream-data=preserve keeps the stream bytes as they are, so after decryption the plain JPEG
  // bytes must appear again.
  const auto r = RunCommand({"qpdf", "--password=secret", "--decrypt", "--stream-data=preserve", in, out});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string opened = test::ReadFile(out);
  EXPECT_THAT(opened, HasSubstr(a[0].data));
}

}  // namespace
}  // namespace kx::pdf
