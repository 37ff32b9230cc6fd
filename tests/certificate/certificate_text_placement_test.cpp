// The certificate's two lines of text where a PDF reader shows them against where
// the preview paints them: the blue ink of each memo, page for page at 96 dpi,
// must agree to a pixel, whether the fonts are embedded or left to the reader.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "certificate/certificate_fill.h"
#include "certificate/certificate_painter.h"
#include "certificate/certificate_template.h"
#include "pdf/pdf_export.h"
#include "pdf/security/md5.h"
#include "report/report.h"
#include "report/report_exporter.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace {

using kx::report::MemoView;
using kx::report::ReportPage;

// Where a memo's ink lies: its bounding box (inclusive pixel edges) and the
// centroids of its column and row profiles, each pixel weighted by how much its
// blue exceeds its red and green.
struct Ink {
  int left = 0, right = -1, top = 0, bottom = -1;
  double centroid_x = 0, centroid_y = 0;
  long pixels = 0;
};

// Anti-aliased blue on white keeps red and green equal and below blue by the
// coverage; the threshold leaves out the faint fringe whose extent differs from
// one rasteriser to the next.
constexpr int kInkThreshold = 96;
constexpr int kBoxGrowth = 4;

// Names a folder to keep the documents and both images in, for a look by eye.
constexpr char kKeepImages[] = "KX_KEEP_PLACEMENT_IMAGES";

int BlueExcess(QRgb p) { return qBlue(p) - std::max(qRed(p), qGreen(p)); }

Ink FindInk(const QImage& image, const MemoView& memo) {
  const int x0 = std::max(0, static_cast<int>(std::floor(memo.abs_left)) - kBoxGrowth);
  const int y0 = std::max(0, static_cast<int>(std::floor(memo.abs_top)) - kBoxGrowth);
  const int x1 = std::min(image.width() - 1, static_cast<int>(std::ceil(memo.abs_left + memo.width)) + kBoxGrowth);
  const int y1 = std::min(image.height() - 1, static_cast<int>(std::ceil(memo.abs_top + memo.height)) + kBoxGrowth);
  Ink ink;
  ink.left = image.width();
  ink.top = image.height();
  double sum = 0, sum_x = 0, sum_y = 0;
  for (int y = y0; y <= y1; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = x0; x <= x1; ++x) {
      const int excess = BlueExcess(row[x]);
      if (excess < kInkThreshold) continue;
      ++ink.pixels;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      sum += excess;
      sum_x += excess * (x + 0.5);
      sum_y += excess * (y + 0.5);
    }
  }
  if (sum > 0) {
    ink.centroid_x = sum_x / sum;
    ink.centroid_y = sum_y / sum;
  }
  return ink;
}

std::string Describe(const Ink& ink) {
  char text[160];
  std::snprintf(text, sizeof text, "[%d..%d] x [%d..%d], centroid (%.2f, %.2f), %ld pixels", ink.left, ink.right,
                ink.top, ink.bottom, ink.centroid_x, ink.centroid_y, ink.pixels);
  return text;
}

class CertificateTextPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::test::EnsureQApplication();
    template_ = kx::certificate::LoadCertificateTemplate();
    kx::certificate::FillCertificate(*template_.report, u"John Smith", {2026, 12, 16},
                                     kx::certificate::MonthNamesOf("en_US"));
    ASSERT_TRUE(template_.report->PrepareReport()) << template_.report->error_text;
    ASSERT_EQ(template_.report->prepared_pages().size(), 1u);
    painter_ = kx::certificate::MakeCertificatePainter();
    exporter_.filter().show_dialog = false;
    exporter_.new_guid_text = [] { return std::string("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"); };
    exporter_.clock = [] { return std::time_t(1700000000); };
    exporter_.painter = painter_.get();
  }

  ReportPage& Page() { return *template_.report->prepared_pages().front(); }

  MemoView& Memo(const char* name) {
    auto* memo = dynamic_cast<MemoView*>(Page().FindObject(name));
    if (!memo) throw std::runtime_error(std::string("no memo ") + name);
    return *memo;
  }

  // The exported document, fonts embedded or not.
  std::string Export(bool embedded_fonts) {
    exporter_.settings().embedded_fonts = embedded_fonts;
    std::ostringstream out;
    exporter_.filter().stream = &out;
    std::string error;
    kx::report::ExportEnvironment env;
    env.show_error = [&](const std::string&, const std::string& text) { error = text; };
    EXPECT_TRUE(kx::report::ExportReport(*template_.report, exporter_, env)) << error;
    return out.str();
  }

  // Page 1 of the exported document as pdftoppm shows it at 96 dpi.
  QImage ShowInReader(bool embedded_fonts) {
    const std::string pdf = Export(embedded_fonts);
    const auto pdf_path = dir_ / "certificate.pdf";
    kx::test::WriteFile(pdf_path, pdf);
    if (const char* keep = std::getenv(kKeepImages)) {
      kx::test::WriteFile(std::filesystem::path(keep) / (embedded_fonts ? "embedded.pdf" : "not-embedded.pdf"), pdf);
    }
    const auto png = (dir_ / "shown").string();
    const auto r = kx::test::RunCommand({"pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile",
                                         pdf_path.string(), png});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_RGB32);
  }

  QImage Paint() {
    QImage image(1056, 816, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter_->PaintPage(painter, Page(), 0, 1.0);
    return image;
  }

  kx::certificate::CertificateTemplate template_;
  std::unique_ptr<kx::report::render::QtViewPainter> painter_;
  kx::pdf::PdfExport exporter_;
  kx::test::TempDir dir_;
};

TEST_F(CertificateTextPlacementTest, ReaderShowsBothLinesWithinAPixelOfThePreview) {
  KX_REQUIRE_PROGRAM("pdftoppm");
  EXPECT_EQ(Memo(kx::certificate::kNameMemo).text, u"JOHN SMITH");
  EXPECT_EQ(Memo(kx::certificate::kDateMemo).text, u"Granted: December 16, 2026");

  for (bool embedded : {true, false}) {
    SCOPED_TRACE(embedded ? "fonts embedded" : "fonts not embedded");
    const QImage shown = ShowInReader(embedded);
    ASSERT_EQ(shown.width(), 1056);
    ASSERT_EQ(shown.height(), 816);
    const QImage painted = Paint();
    if (const char* keep = std::getenv(kKeepImages)) {
      shown.save(QString("%1/shown-%2.png").arg(keep).arg(embedded));
      painted.save(QString("%1/painted-%2.png").arg(keep).arg(embedded));
    }

    for (const char* name : {kx::certificate::kNameMemo, kx::certificate::kDateMemo}) {
      SCOPED_TRACE(name);
      const MemoView& memo = Memo(name);
      const Ink pdf = FindInk(shown, memo);
      const Ink qt = FindInk(painted, memo);
      // Both must have drawn a whole line of text, not a speck.
      ASSERT_GT(pdf.pixels, 300) << Describe(pdf);
      ASSERT_GT(qt.pixels, 300) << Describe(qt);
      const int d_left = pdf.left - qt.left, d_right = pdf.right - qt.right;
      const int d_top = pdf.top - qt.top, d_bottom = pdf.bottom - qt.bottom;
      const double d_cx = pdf.centroid_x - qt.centroid_x, d_cy = pdf.centroid_y - qt.centroid_y;
      char figures[200];
      std::snprintf(figures, sizeof figures,
                    "PDF minus painter: left %+d right %+d top %+d bottom %+d centroid x %+.2f y %+.2f", d_left,
                    d_right, d_top, d_bottom, d_cx, d_cy);
      const std::string report = std::string(embedded ? "embedded " : "not embedded ") + name + ": " + figures +
                                 "\n  PDF     " + Describe(pdf) + "\n  painter " + Describe(qt);
      std::printf("%s\n", report.c_str());
      RecordProperty(std::string(name) + (embedded ? "_embedded" : "_not_embedded"), figures);
      EXPECT_LE(std::abs(d_left), 1) << report;
      EXPECT_LE(std::abs(d_right), 1) << report;
      EXPECT_LE(std::abs(d_top), 1) << report;
      EXPECT_LE(std::abs(d_bottom), 1) << report;
      EXPECT_LE(std::abs(d_cx), 1.0) << report;
      EXPECT_LE(std::abs(d_cy), 1.0) << report;
    }
  }
}

// A name the report fonts draw is written exactly as before fallback faces existed:
// same objects, same numbers, same bytes. The digests were taken from the writer
// before that change, with the fonts of scripts/setup.sh (a different version of
// Liberation Sans changes them). The embedded one was taken again when the packer
// began to write the true checksum of the tables it rewrites: the two documents
// differ only in the 'post' directory entry and head's checksum adjustment of the
// two subsets.
TEST_F(CertificateTextPlacementTest, LatinNameGivesTheSameBytesAsBefore) {
  EXPECT_EQ(kx::pdf::security::Md5Hex(Export(true)), "52af4967238b22ae06066cb8c9fc35f0");
  EXPECT_EQ(kx::pdf::security::Md5Hex(Export(false)), "4d5a96b1b880640da9181d9d96f50f1f");
}

// Names the report font cannot draw: their glyphs come from fallback faces, in the
// PDF and in the preview alike, and still land where the preview puts them, with
// the report's fonts embedded or not (the fallback faces are embedded either way,
// so a reader draws even a shaped script's joined letters from them).
struct FallbackName {
  const char* script;
  const char16_t* name;
  // How far the centroids may differ. The painter draws every glyph about 0.75 px left
  // of where both readers draw it (at any size, measured letter by letter); on a long
  // line of small bold glyphs the thresholded ink then differs by up to 1.6 px while
  // the ink boxes still agree to a pixel.
  double centroid_tolerance = 1.0;
  // The report's own font draws a script whose glyphs are chosen by shaping: a
  // reader without its font program takes glyphs of a face of its own by index, so
  // such a name is compared with the report fonts embedded only.
  bool embedded_only = false;
};

class FallbackTextPlacementTest : public CertificateTextPlacementTest,
                                  public ::testing::WithParamInterface<FallbackName> {
 protected:
  void SetUp() override {
    CertificateTextPlacementTest::SetUp();
    kx::certificate::FillCertificate(*template_.report, GetParam().name, {2026, 12, 16},
                                     kx::certificate::MonthNamesOf("en_US"));
    ASSERT_TRUE(template_.report->PrepareReport()) << template_.report->error_text;
  }
};

TEST_P(FallbackTextPlacementTest, ReaderShowsTheNameWithinAPixelOfThePreview) {
  KX_REQUIRE_PROGRAM("pdftoppm");
  ASSERT_EQ(Memo(kx::certificate::kNameMemo).text, GetParam().name);
  for (bool embedded : {true, false}) {
    if (!embedded && GetParam().embedded_only) continue;
    SCOPED_TRACE(embedded ? "fonts embedded" : "fonts not embedded");
    const QImage shown = ShowInReader(embedded);
    const QImage painted = Paint();
    if (const char* keep = std::getenv(kKeepImages)) {
      shown.save(QString("%1/fallback-shown-%2.png").arg(keep).arg(embedded));
      painted.save(QString("%1/fallback-painted-%2.png").arg(keep).arg(embedded));
    }
    const MemoView& memo = Memo(kx::certificate::kNameMemo);
    const Ink pdf = FindInk(shown, memo);
    const Ink qt = FindInk(painted, memo);
    ASSERT_GT(pdf.pixels, 150) << Describe(pdf);
    ASSERT_GT(qt.pixels, 150) << Describe(qt);
    const std::string report = "\n  PDF     " + Describe(pdf) + "\n  painter " + Describe(qt);
    std::printf("%s%s\n", embedded ? "embedded" : "not embedded", report.c_str());
    EXPECT_LE(std::abs(pdf.left - qt.left), 1) << report;
    EXPECT_LE(std::abs(pdf.right - qt.right), 1) << report;
    EXPECT_LE(std::abs(pdf.top - qt.top), 1) << report;
    EXPECT_LE(std::abs(pdf.bottom - qt.bottom), 1) << report;
    EXPECT_LE(std::abs(pdf.centroid_x - qt.centroid_x), GetParam().centroid_tolerance) << report;
    EXPECT_LE(std::abs(pdf.centroid_y - qt.centroid_y), GetParam().centroid_tolerance) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FallbackTextPlacementTest,
    ::testing::Values(FallbackName{"Chinese", u"\u738B\u5C0F\u660E"},
                      FallbackName{"Arabic", u"\u0645\u062D\u0645\u062F \u0639\u0644\u064A"}),
    [](const auto& case_info) { return std::string(case_info.param.script); });

// Names whose glyphs the font moves off the pen: kerning pairs, marks attached to
// their base, stacked and reordered vowel signs. Preview and PDF draw them from one
// shaping result.
INSTANTIATE_TEST_SUITE_P(
    PositionedNames, FallbackTextPlacementTest,
    ::testing::Values(FallbackName{"LatinPairs", u"AVA TAYLER"},
                      FallbackName{"Thai", u"\u0E1B\u0E34\u0E48\u0E19\u0E17\u0E34\u0E1E\u0E22\u0E4C"},
                      FallbackName{"Devanagari", u"\u092E\u0943\u0923\u093E\u0932 \u0915\u093F\u0930\u0923"},
                      FallbackName{"HebrewPoints", u"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD", 1.0, true},
                      FallbackName{"Yoruba", u"\u1ECCL\u1ECC\u0301RUNF\u1EB8\u0301MI"}),
    [](const auto& case_info) { return std::string(case_info.param.script); });

// Names too long for the box at the designed size: shrunk on one line, or below 60 %
// on two, the reader and the preview agree on size and place.
INSTANTIATE_TEST_SUITE_P(
    LongNames, FallbackTextPlacementTest,
    ::testing::Values(FallbackName{"OneLineShrunk", u"ALEXANDRA KONSTANTINOPOULOU-PAPADIMITRIOU", 2.0},
                      FallbackName{"TwoLinesShrunk",
                                   u"PABLO DIEGO JOSE FRANCISCO DE PAULA JUAN NEPOMUCENO MARIA DE LOS REMEDIOS "
                                   u"CIPRIANO DE LA SANTISIMA TRINIDAD RUIZ PICASSO",
                                   2.0},
                      FallbackName{"ArabicShrunk",
                                   u"\u0645\u062D\u0645\u062F \u0639\u0628\u062F \u0627\u0644\u0631\u062D\u0645\u0646 "
                                   u"\u0627\u0644\u0639\u0628\u062F\u0627\u0644\u0644\u0647 \u0627\u0644\u0642\u062D\u0637\u0627\u0646\u064A "
                                   u"\u0628\u0646 \u0633\u0644\u0637\u0627\u0646 \u0627\u0644\u0645\u0633\u0639\u0648\u062F\u064A"}),
    [](const auto& case_info) { return std::string(case_info.param.script); });

}  // namespace
