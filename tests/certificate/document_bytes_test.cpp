// The exact bytes of a fixed set of documents, with a fixed clock and identifier: the
// certificate under each export setting that changes the object structure, and report
// files with pictures, vector views, CFF fonts, links and a nested outline. The digests
// were taken before the objects were written through one emitter and guard that every
// object, offset, cross-reference entry and trailer line stayed as it was. They hold
// for the fonts of scripts/setup.sh; a different version of a font package changes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "certificate/certificate_fill.h"
#include "certificate/certificate_painter.h"
#include "certificate/certificate_template.h"
#include "pdf/pdf_export.h"
#include "pdf/security/md5.h"
#include "report/report.h"
#include "report/report_exporter.h"
#include "report/report_json.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_support.h"

namespace {

using kx::pdf::PdfExportSettings;

// Two pages, links of every kind (web address, anchor, page number, one to a page that
// does not exist), an outline two levels deep and text that needs escaping.
constexpr char kLinksReport[] = R"json({
  "name": "Links (and outline)",
  "pages": [
    { "paper_width": 210, "paper_height": 297, "paper_size": 9,
      "objects": [
        { "kind": "memo", "name": "Web", "left": 40, "top": 40, "width": 300, "height": 30,
          "text": "Web (site)", "url": "https://example.org/a b?q=(1)",
          "font": { "name": "Arial", "height": -13 } },
        { "kind": "memo", "name": "Jump", "left": 40, "top": 90, "width": 300, "height": 30,
          "text": "To the anchor", "url": "#second",
          "font": { "name": "Arial", "height": -13 } },
        { "kind": "shape", "shape": "rectangle", "left": 40, "top": 140, "width": 60, "height": 30,
          "url": "@2", "color": "clAqua" },
        { "kind": "shape", "shape": "rectangle", "left": 140, "top": 140, "width": 60, "height": 30,
          "url": "@9", "color": "clLime" }
      ] },
    { "paper_width": 210, "paper_height": 297, "paper_size": 9,
      "objects": [
        { "kind": "memo", "name": "Back", "left": 40, "top": 300, "width": 300, "height": 30,
          "text": "Ünïcödé back", "url": "@1",
          "font": { "name": "Arial", "height": -13, "style": ["italic"] } }
      ] }
  ],
  "outline": [
    { "text": "First (one)", "page": 0, "top": 10,
      "children": [ { "text": "Inner", "page": 0, "top": 90 }, { "text": "Ελληνικά", "page": 1, "top": 0 } ] },
    { "text": "Second", "page": 1, "top": 300 }
  ],
  "anchors": [ { "name": "second", "page": 1, "top": 300 } ]
})json";

// Each variant pairs a label, used in failure messages, with an edit applied to the exporter's
// settings.
struct Variant {
  const char* name;
  std::function<void(PdfExportSettings&)> apply;
};

// Every variant sets embedded_fonts itself, so no digest depends on the exporter's default for it.
const Variant kDefault{"default", [](PdfExportSettings& s) { s.embedded_fonts = true; }};
const Variant kUncompressed{"uncompressed", [](PdfExportSettings& s) {
                              s.embedded_fonts = true;
                              s.compressed = false;
                            }};
const Variant kNotEmbedded{"not embedded", [](PdfExportSettings& s) { s.embedded_fonts = false; }};
const Variant kProtected{"protected", [](PdfExportSettings& s) {
                           s.embedded_fonts = true;
                           s.user_password = "user";
                           s.owner_password = "owner";
                           // This variant sets both passwords together with an empty set of
                           // protection flags.
                           s.protection_flags = kx::pdf::PdfEncBits::None();
                         }};
// This variant gives only an owner password, so its user password stays empty. It also sets every
// document preference at once, and the title contains brackets and a backslash.
const Variant kEverything{"outline, preferences, protected, uncompressed", [](PdfExportSettings& s) {
                            s.embedded_fonts = true;
                            s.compressed = false;
                            s.outline = true;
                            s.background = true;
                            s.title = u"Title (with) \\ marks";
                            s.keywords = u"one two";
                            s.hide_toolbar = s.hide_menubar = s.hide_window_ui = true;
                            s.fit_window = s.center_window = true;
                            s.print_scaling = true;
                            s.owner_password = "owner only";
                          }};

class DocumentBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::test::EnsureQApplication();
    // One painter serves every export in a test and must outlive them. Each exporter below keeps
    // only a raw pointer to it.
    painter_ = kx::certificate::MakeCertificatePainter();
  }

  std::string Export(kx::report::Report& report, const Variant& variant) {
    // A new exporter for each document means no settings or state carry over from one variant to
    // the next.
    kx::pdf::PdfExport exporter;
    exporter.filter().show_dialog = false;
    // The fixed identifier and clock make the output the same on every run. Without them the
    // digests could not be compared.
    exporter.new_guid_text = [] { return std::string("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"); };
    exporter.clock = [] { return std::time_t(1700000000); };
    exporter.painter = painter_.get();
    // The variant is applied after the fixed fields are set, so it can override any of them.
    variant.apply(exporter.settings());
    std::ostringstream out;
    exporter.filter().stream = &out;
    std::string error;
    kx::report::ExportEnvironment env;
    env.show_error = [&](const std::string&, const std::string& text) { error = text; };
    // EXPECT is used here, not ASSERT, so a failed export still returns its bytes and the digest
    // check reports them too.
    EXPECT_TRUE(kx::report::ExportReport(report, exporter, env)) << variant.name << ": " << error;
    // Names a folder that keeps every document, to compare two builds with cmp.
    if (const char* keep = std::getenv("KX_KEEP_DOCUMENT_BYTES")) {
      // kept_ is shared by every fixture instance in the process, so the file numbers follow the
      // order in which the tests run.
      kx::test::WriteFile(std::filesystem::path(keep) / (std::to_string(++kept_) + ".pdf"), out.str());
    }
    return out.str();
  }

  std::string Certificate(const std::u16string& name, const Variant& variant) {
    auto certificate = kx::certificate::LoadCertificateTemplate();
    // The name and a fixed date are filled in before preparing, so the bytes depend only on the
    // name and the variant.
    kx::certificate::FillCertificate(*certificate.report, name, {2026, 12, 16}, kx::certificate::MonthNamesOf("en_US"));
    EXPECT_TRUE(certificate.report->PrepareReport()) << certificate.report->error_text;
    return kx::pdf::security::Md5Hex(Export(*certificate.report, variant));
  }

  std::string ReportFile(const std::string& path, const Variant& variant) {
    auto report = kx::report::LoadReportFile(path);
    EXPECT_TRUE(report->PrepareReport()) << path << ": " << report->error_text;
    return kx::pdf::security::Md5Hex(Export(*report, variant));
  }

  std::string ReportText(const std::string& json, const Variant& variant) {
    // The fixture report folder is the base folder for any file the report names, in the same way
    // as the base folder of LoadCertificateTemplateJson.
    auto report = kx::report::LoadReportJson(json, "links.json", kx::test::Fixture("report").string());
    EXPECT_TRUE(report->PrepareReport()) << report->error_text;
    return kx::pdf::security::Md5Hex(Export(*report, variant));
  }

  std::unique_ptr<kx::report::render::QtViewPainter> painter_;
  inline static int kept_ = 0;
};

TEST_F(DocumentBytesTest, Certificates) {
  // The default digest must match the embedded-fonts digest in LatinNameGivesTheSameBytesAsBefore,
  // which exports the same certificate. The two digests change together.
  EXPECT_EQ(Certificate(u"John Smith", kDefault), "52af4967238b22ae06066cb8c9fc35f0");
  EXPECT_EQ(Certificate(u"John Smith", kUncompressed), "0b78cb0d158055c431e620a666558fc1");
  EXPECT_EQ(Certificate(u"John Smith", kNotEmbedded), "564b3208f0e92bfc480f76e03076e37b");
  EXPECT_EQ(Certificate(u"John Smith", kProtected), "b50ce1376e7a03ff5a74dfaeafd4e8f3");
  EXPECT_EQ(Certificate(u"John Smith", kEverything), "b9abaacdd9052c8598a766781b865c7a");
  // A fallback face beside the report font: a second font's objects.
  EXPECT_EQ(Certificate(u"Nguyễn สมชาย", kDefault), "bf5fb1c55f884892690272f16a9fc66d");
  EXPECT_EQ(Certificate(u"Nguyễn สมชาย", kProtected), "6f79983cd07dc1d5634ab210ad38f76c");
}

TEST_F(DocumentBytesTest, ReportFiles) {
  const std::string hello = kx::test::Fixture("../../docs/examples/hello.json").string();
  EXPECT_EQ(ReportFile(hello, kDefault), "e35488ad9f71cf2931407310297384b1");
  EXPECT_EQ(ReportFile(hello, kEverything), "766c644fcf05b8c8a5356cd451c2229f");
  // The vector fixture is written uncompressed, so its content streams appear in the digest in
  // plain form.
  EXPECT_EQ(ReportFile(kx::test::Fixture("report/vector_sample.json").string(), kUncompressed),
            "2475fee4173bbd24c836e8c694a463c0");
  // The CFF fixture is checked both embedded and not embedded, since the two settings write
  // different font objects.
  EXPECT_EQ(ReportFile(kx::test::Fixture("report/cff_fonts.json").string(), kDefault),
            "f6b9dfc8e1d7bee3109a425817b565c9");
  EXPECT_EQ(ReportFile(kx::test::Fixture("report/cff_fonts.json").string(), kNotEmbedded),
            "bcd591a30caef4909689b9da714c0653");
}

TEST_F(DocumentBytesTest, LinksAndOutline) {
  // The same links report is hashed under three variants. Each variant changes how the links,
  // outline and text strings are written.
  EXPECT_EQ(ReportText(kLinksReport, kDefault), "07c14589d31e3f15d71f2be9e117d4b3");
  EXPECT_EQ(ReportText(kLinksReport, kEverything), "a16a3908c72b96c584915955af811b1e");
  EXPECT_EQ(ReportText(kLinksReport, kProtected), "2a6a5ee21eec62c1989695d443825df3");
}

}  // namespace
