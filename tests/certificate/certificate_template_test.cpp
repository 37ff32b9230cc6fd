// The built-in template after loading: the page, the three objects with their exact
// values, the designer settings, and the background picture's form.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "certificate/built_in_files.h"
#include "certificate/certificate_template.h"
#include "report/report_error.h"
#include "report/report_object.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_support.h"

namespace {

using namespace kx::report;
using kx::certificate::BuiltInFile;
using kx::certificate::kBuiltInFolder;
using kx::certificate::LoadCertificateTemplate;
using kx::certificate::LoadCertificateTemplateJson;
using kx::test::ReadFile;
using kx::test::TempDir;
using kx::test::WriteFile;

// The template's sources in the tree, beside the built-in copies.
std::string SourceFile(const std::string& name) { return ReadFile(kx::test::Fixture("../../certificate/" + name)); }

constexpr double kExact = 1e-9;

// The template is loaded afresh in each test, so one test's checks never see changes another test
// makes. The first page is the data page and the second is the printed one. Nothing is drawn on
// the data page, so only its 1000 by 1000 size is pinned.
TEST(CertificateTemplate, PagesAndPaper) {
  auto t = LoadCertificateTemplate();
  Report& report = *t.report;
  ASSERT_EQ(report.pages.size(), 2u);
  EXPECT_EQ(report.pages[0]->name, "Data");
  EXPECT_TRUE(report.pages[0]->data_page);
  EXPECT_NEAR(report.pages[0]->Width(), 1000.0, 1e-6);
  EXPECT_NEAR(report.pages[0]->Height(), 1000.0, 1e-6);

  const ReportPage& page = *report.pages[1];
  EXPECT_EQ(page.name, "Page1");
  EXPECT_EQ(page.orientation, Orientation::kLandscape);
  // The paper is wider than it is tall (279.4 against 215.9), which agrees with the landscape
  // orientation checked just above. Exact equality is used because these values are stored as
  // given, not computed.
  EXPECT_DOUBLE_EQ(page.paper_width, 279.4);
  EXPECT_DOUBLE_EQ(page.paper_height, 215.9);
  EXPECT_EQ(page.paper_size, 1);
  EXPECT_DOUBLE_EQ(page.left_margin, 10);
  EXPECT_DOUBLE_EQ(page.right_margin, 10);
  EXPECT_DOUBLE_EQ(page.top_margin, 10);
  EXPECT_DOUBLE_EQ(page.bottom_margin, 10);
  EXPECT_EQ(page.color, kClNone);
  EXPECT_FALSE(page.background_picture);
  // The order of the objects is checked as well as their count. Picture1 comes before the two
  // memos, so the artwork is first in the list and the text follows it.
  ASSERT_EQ(page.objects.size(), 3u);
  EXPECT_EQ(page.objects[0]->name, "Picture1");
  EXPECT_EQ(page.objects[1]->name, "NameMemo");
  EXPECT_EQ(page.objects[2]->name, "DateMemo");

  EXPECT_TRUE(report.preview_options.modal);
  EXPECT_TRUE(report.preview_options.maximized);
  EXPECT_FALSE(report.preview_options.outline_visible);
  EXPECT_DOUBLE_EQ(report.preview_options.zoom, 1.0);
}

TEST(CertificateTemplate, Picture1) {
  auto t = LoadCertificateTemplate();
  // The name is looked up in lower case here, while the object is named Picture1 elsewhere. The
  // test therefore requires FindObject to match names regardless of letter case.
  auto* picture = dynamic_cast<PictureView*>(t.report->FindObject("picture1"));
  ASSERT_NE(picture, nullptr);
  // A tolerance of 1e-9 (kExact) against values given to eight decimals allows only floating-point
  // rounding. Any change to the template's geometry fails here.
  EXPECT_NEAR(picture->left, 9.56521739, kExact);
  EXPECT_NEAR(picture->top, 10.43478261, kExact);
  EXPECT_NEAR(picture->width, 3000.0, kExact);
  EXPECT_NEAR(picture->height, 718.11023622, kExact);
  EXPECT_TRUE(picture->stretched);
  EXPECT_TRUE(picture->keep_aspect_ratio);
  EXPECT_FALSE(picture->center);
  EXPECT_FALSE(picture->high_quality);
  EXPECT_FALSE(picture->transparent);
  EXPECT_EQ(picture->transparent_color, kClWhite);
  EXPECT_EQ(picture->color, kClWhite);
  EXPECT_EQ(picture->frame.typ, 0u);
  // The picture must hold its bytes after loading. A template whose image was not found or not
  // read would leave this empty.
  ASSERT_TRUE(picture->picture);
}

TEST(CertificateTemplate, TextFields) {
  auto t = LoadCertificateTemplate();
  struct Expected {
    const char* name;
    double top;
    int height;
    unsigned style;
    std::u16string text;
  };
  // The two memos share every setting except top, font height, font style and text, so one loop
  // checks both. The date text keeps the trailing line break stored in the template.
  for (const Expected& e : {Expected{"NameMemo", 260.78757, -24, kFsBold, u"JOHN SAMPLE"},
                            Expected{"DateMemo", 404.40971, -23, 0, u"Granted: January 1, 2017\r\n"}}) {
    auto* memo = dynamic_cast<MemoView*>(t.report->FindObject(e.name));
    ASSERT_NE(memo, nullptr) << e.name;
    EXPECT_EQ(memo->ClassName(), "TMemoView");
    // left and width are the same for both memos, so the name and date boxes line up one above the
    // other.
    EXPECT_NEAR(memo->left, 189.96214761, kExact) << e.name;
    EXPECT_NEAR(memo->top, e.top, kExact) << e.name;
    EXPECT_NEAR(memo->width, 600.94527, kExact) << e.name;
    EXPECT_NEAR(memo->height, 37.7953, kExact) << e.name;
    EXPECT_EQ(memo->font.name, u"Arial");
    EXPECT_EQ(memo->font.height, e.height) << e.name;
    EXPECT_EQ(memo->font.style, e.style) << e.name;
    EXPECT_EQ(memo->font.color, kClBlue);
    EXPECT_EQ(memo->font.charset, kDefaultCharset);
    EXPECT_FALSE(memo->parent_font);
    EXPECT_EQ(memo->h_align, HAlign::kCenter);
    EXPECT_EQ(memo->v_align, VAlign::kTop);
    EXPECT_TRUE(memo->word_wrap);
    EXPECT_TRUE(memo->clipped);
    EXPECT_DOUBLE_EQ(memo->gap_x, 2);
    EXPECT_DOUBLE_EQ(memo->gap_y, 1);
    EXPECT_DOUBLE_EQ(memo->line_spacing, 2);
    EXPECT_EQ(memo->color, kClNone);
    EXPECT_EQ(memo->frame.typ, 0u);
    EXPECT_EQ(memo->rotation, 0);
    EXPECT_FALSE(memo->allow_expressions);
    // The name shrinks to stay inside its box; the date wraps and clips as designed.
    EXPECT_EQ(memo->fit, std::string(e.name) == "NameMemo" ? TextFit::kShrink : TextFit::kNone) << e.name;
    EXPECT_EQ(memo->text, e.text) << e.name;
  }
}

TEST(CertificateTemplate, DesignerSettings) {
  const auto t = LoadCertificateTemplate();
  const auto& d = t.designer;
  EXPECT_EQ(d.version, "1.0");
  EXPECT_FALSE(d.dot_matrix_report);
  EXPECT_EQ(d.ini_file, "\\Software\\Report Engine");
  EXPECT_EQ(d.preview_buttons,
            (std::vector<std::string>{"print", "load", "save", "export", "zoom", "find", "outline", "page_setup",
                                      "tools", "edit", "navigator", "export_quick"}));
  EXPECT_EQ(d.printer, "Default");
  EXPECT_EQ(d.print_on_sheet, 0);
  EXPECT_EQ(d.script_language, "Pascal");
  EXPECT_EQ(d.script_text, (std::vector<std::string>{"begin", "", "end."}));
}

// Big-endian 16-bit value at offset.
int U16(const std::string& b, size_t at) {
  // The high byte comes first, so the bytes 0x01 0x2C give 300. at() throws std::out_of_range past
  // the end instead of reading outside the string.
  return (static_cast<unsigned char>(b.at(at)) << 8) | static_cast<unsigned char>(b.at(at + 1));
}

TEST(CertificateTemplate, BackgroundIsABaselineJpegAt300Dpi) {
  auto t = LoadCertificateTemplate();
  auto* picture = dynamic_cast<PictureView*>(t.report->FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  const std::string& b = *picture->picture;
  // The fixed offsets read below go up to byte 17, so at least 20 bytes are required before any of
  // them is touched.
  ASSERT_GE(b.size(), 20u);
  ASSERT_EQ(b.substr(0, 4), std::string("\xFF\xD8\xFF\xE0", 4));
  EXPECT_EQ(b.substr(6, 5), std::string("JFIF\0", 5));
  // At offset 13 the value 1 is the density unit, which must be dots per inch. Offsets 14 and 16
  // then hold the horizontal and vertical densities, each 300.
  EXPECT_EQ(static_cast<unsigned char>(b.at(13)), 1) << "density in dots per inch";
  EXPECT_EQ(U16(b, 14), 300);
  EXPECT_EQ(U16(b, 16), 300);
  // Walk the markers up to the frame header.
  size_t at = 2;
  bool found = false;
  // Each step needs four bytes: the 0xFF lead byte, the marker byte and a two-byte length.
  while (at + 4 <= b.size()) {
    ASSERT_EQ(static_cast<unsigned char>(b.at(at)), 0xFF);
    const int marker = static_cast<unsigned char>(b.at(at + 1));
    // In the frame header, offset 4 holds the sample precision, offset 5 the number of lines and
    // offset 7 the number of samples per line. The image is therefore 3000 pixels wide and 2250
    // pixels high, with 3 components.
    if (marker == 0xC0) {
      EXPECT_EQ(static_cast<unsigned char>(b.at(at + 4)), 8) << "bits per sample";
      EXPECT_EQ(U16(b, at + 5), 2250);
      EXPECT_EQ(U16(b, at + 7), 3000);
      EXPECT_EQ(static_cast<unsigned char>(b.at(at + 9)), 3) << "components";
      found = true;
      break;
    }
    // The range 0xC1 to 0xCF holds the other frame types that are rejected here. 0xC4 and 0xCC
    // also lie in that range but are table segments, so they are allowed and the walk passes over
    // them.
    ASSERT_TRUE(marker < 0xC1 || marker > 0xCF || marker == 0xC4 || marker == 0xCC)
        << "only a baseline frame is allowed, found marker " << std::hex << marker;
    // The segment length counts its own two bytes but not the two marker bytes, so the next marker
    // starts at 2 + length.
    at += 2 + U16(b, at + 2);
  }
  EXPECT_TRUE(found) << "no baseline frame header";
}

// The built-in files are the very bytes of the sources, read in place: every load sees
// the same memory, and no name outside the folder leads anywhere.
TEST(CertificateTemplate, BuiltInFilesAreTheSourcesByteForByte) {
  for (const char* name : {"certificate_template.json", "certificate_background.jpg"}) {
    const auto bytes = BuiltInFile(name);
    ASSERT_TRUE(bytes) << name;
    EXPECT_EQ(std::string(*bytes), SourceFile(name)) << name;
    // Two lookups of the same name must return the same data pointer. Equal bytes alone would not
    // show that the files are read in place rather than copied.
    EXPECT_EQ(BuiltInFile(name)->data(), bytes->data()) << name << " is copied, not read in place";
  }
  // Every one of these is rejected. These cases are an empty name, a name not in the folder, a
  // relative path out of the folder, a leading or trailing slash, and the right name in the wrong
  // letter case. Lookup is by exact name only.
  for (const char* name : {"", "missing.jpg", "../certificate/certificate_background.jpg",
                           "/certificate_background.jpg", "certificate_background.jpg/", "CERTIFICATE_TEMPLATE.JSON"}) {
    EXPECT_FALSE(BuiltInFile(name)) << name;
  }
  auto t = LoadCertificateTemplate();
  auto* picture = dynamic_cast<PictureView*>(t.report->FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(*picture->picture, SourceFile("certificate_background.jpg"));
}

// A template on disk resolves its pictures against its own folder; the built-in folder
// name reaches only the built-in files.
TEST(CertificateTemplate, PicturesResolveAgainstTheBaseFolder) {
  TempDir dir;
  const std::string json = SourceFile("certificate_template.json");
  const std::string artwork = SourceFile("certificate_background.jpg");
  WriteFile(dir / "certificate_background.jpg", artwork);
  // The second argument is the name used in error messages and the third is the folder that
  // picture names are resolved against.
  auto t = LoadCertificateTemplateJson(json, "on_disk.json", dir.path().string());
  auto* picture = dynamic_cast<PictureView*>(t.report->FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->picture);
  EXPECT_EQ(*picture->picture, artwork);

  // A changed picture on disk is the one taken, not the built-in one.
  const std::string other = artwork.substr(0, artwork.size() / 2) + std::string(16, '\0');
  // Half of the artwork followed by 16 zero bytes still starts with the JPEG header. It passes the
  // format check that rejects not_a_picture.jpg in the next test, and it cannot be mistaken for
  // the built-in bytes.
  WriteFile(dir / "certificate_background.jpg", other);
  t = LoadCertificateTemplateJson(json, "on_disk.json", dir.path().string());
  picture = dynamic_cast<PictureView*>(t.report->FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(*picture->picture, other);

  // The changed file is still in the temporary folder, yet the built-in folder gives the original
  // artwork. This shows that the built-in folder never reads from disk.
  t = LoadCertificateTemplateJson(json, "in_memory.json", kBuiltInFolder);
  picture = dynamic_cast<PictureView*>(t.report->FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(*picture->picture, artwork);
}

TEST(CertificateTemplate, AMissingOrWrongPictureIsNamedInTheError) {
  TempDir dir;
  std::string json = SourceFile("certificate_template.json");
  const std::string file = "\"certificate_background.jpg\"";
  // The quoted name must occur in the template. Only its first occurrence is replaced in each case
  // below.
  ASSERT_NE(json.find(file), std::string::npos);
  struct Case {
    std::string folder;
    std::string picture;  // the file name the template gives
    std::string message;  // a part of the error
  };
  // The file has a .jpg name but starts with a GIF signature. The loader judges the content, not
  // the extension, and reports the format error for it.
  WriteFile(dir / "not_a_picture.jpg", "GIF89a this is no JPEG");
  const std::vector<Case> cases = {
      {dir.path().string(), "certificate_background.jpg", "certificate_background.jpg' cannot be read"},
      {dir.path().string(), "not_a_picture.jpg", "the picture is not a JPEG, PNG or BMP image"},
      {kBuiltInFolder, "other.jpg", "':/certificate/other.jpg' cannot be read"},
      {kBuiltInFolder, "certificate_template.json", "the picture is not a JPEG, PNG or BMP image"},
      // The built-in folder is no folder on disk: a path out of it leads nowhere.
      {kBuiltInFolder, "../certificate/certificate_background.jpg", "cannot be read"},
  };
  for (const Case& c : cases) {
    std::string changed = json;
    changed.replace(changed.find(file), file.size(), "\"" + c.picture + "\"");
    try {
      LoadCertificateTemplateJson(changed, "changed.json", c.folder);
      // This runs only when no exception was thrown. An exception of any other type escapes the
      // loop and fails the test as an error.
      ADD_FAILURE() << c.picture << " in " << c.folder << " was accepted";
    } catch (const ReportFileError& e) {
      EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr(c.message)) << c.picture;
      // Each message must begin with the document name passed as the second argument, here
      // changed.json.
      EXPECT_THAT(std::string(e.what()), ::testing::StartsWith("changed.json: ")) << c.picture;
    }
  }
}

// Where the report prints the name and the date, the artwork is plain paper: the drawn
// text would clash with anything there.
TEST(CertificateTemplate, ArtworkLeavesTheNameAndDateBoxesFree) {
  kx::test::EnsureQApplication();
  auto t = LoadCertificateTemplate();
  auto* picture = dynamic_cast<PictureView*>(t.report->FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  QImage image;
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(picture->picture->data()),
                                 static_cast<int>(picture->picture->size()), "JPEG"));
  // Stretched with the aspect ratio kept, the width factor would be 3000 / 3000 = 1.0 and the
  // height factor 718.11 / 2250 ≈ 0.31916. The smaller factor gives the report units per image
  // pixel.
  const double scale = picture->height / image.height();  // the smaller factor wins
  ASSERT_NEAR(scale, 0.31916, 1e-5);
  for (const char* name : {"NameMemo", "DateMemo"}) {
    auto* memo = t.report->FindObject(name);
    // Each memo box is mapped into image pixels from the picture's top-left corner. For NameMemo,
    // (189.96 − 9.57) / 0.31916 ≈ 565 and (260.79 − 10.43) / 0.31916 ≈ 784, giving a box about
    // 1882 by 118 pixels.
    const QRect box(static_cast<int>((memo->left - picture->left) / scale),
                    static_cast<int>((memo->top - picture->top) / scale),
                    static_cast<int>(memo->width / scale), static_cast<int>(memo->height / scale));
    // The centre pixel stands for the paper colour, and the darkest channel anywhere in the box is
    // compared with it.
    const QColor paper = image.pixelColor(box.center());
    int darkest = 255;
    // Every second pixel in each direction is sampled, which is enough to catch a stroke that is
    // wider than one pixel.
    for (int y = box.top(); y <= box.bottom(); y += 2) {
      for (int x = box.left(); x <= box.right(); x += 2) {
        const QColor c = image.pixelColor(x, y);
        darkest = std::min({darkest, c.red(), c.green(), c.blue()});
      }
    }
    // JPEG leaves a little noise; a drawn line or letter is far darker than paper.
    EXPECT_GE(darkest, std::min({paper.red(), paper.green(), paper.blue()}) - 12) << name << " box " << box.x() << ","
                                                                                   << box.y();
  }
}

}  // namespace
