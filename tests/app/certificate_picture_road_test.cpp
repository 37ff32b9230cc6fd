// The command line paints the certificate's picture without Qt Gui; it must write
// the very image the window program's QPainter road writes, and really leave Qt
// Gui unloaded.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/certificate_pdf/certificate_pdf_writer.h"
#include "app/launch/launch_token.h"
#include "certificate/certificate_fill.h"
#include "certificate/certificate_painter.h"
#include "certificate/certificate_template.h"
#include "certificate/stored_export_settings.h"
#include "pdf/pdf_export.h"
#include "platform/text_conversion.h"
#include "report/report_exporter.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using kx::test::ReadFile;
using kx::test::RunCommand;
using kx::test::TempDir;

const kx::certificate::CalendarDate kDay{2026, 12, 16};

// The image XObject of a one-image document: its dictionary and stream.
std::string ImageObject(const std::string& pdf) {
  const auto start = pdf.find("/Subtype /Image");
  if (start == std::string::npos) return {};
  const auto end = pdf.find("endstream", start);
  return end == std::string::npos ? std::string() : pdf.substr(start, end - start);
}

// The certificate as the window program's save command paints it: through QPainter.
std::string WriteThroughQPainter(bool print_optimized, const fs::path& path) {
  kx::test::EnsureQApplication();
  auto loaded = kx::certificate::LoadCertificateTemplate();
  kx::report::Report& report = *loaded.report;
  kx::certificate::FillCertificate(report, u"ADA LOVELACE", kDay, kx::certificate::MonthNamesOf("en"));
  EXPECT_TRUE(report.PrepareReport());
  auto painter = kx::certificate::MakeCertificatePainter();
  kx::pdf::PdfExport exporter;
  kx::certificate::ApplyStoredSettings(exporter);
  exporter.settings() = kx::app::CertificatePdfWriter::DialogStartSettings(report);
  exporter.settings().print_optimized = print_optimized;
  exporter.painter = painter.get();
  exporter.filter().show_dialog = false;
  exporter.filter().show_progress = false;
  exporter.filter().file_name = path.string();
  EXPECT_TRUE(kx::report::ExportReport(report, exporter, {}));
  return ReadFile(path);
}

TEST(CertificatePictureRoadTest, TheCommandLineWritesTheImageOfTheQPainterRoad) {
  TempDir dir;
  for (bool print_optimized : {true, false}) {
    SCOPED_TRACE(print_optimized);
    kx::app::CertificatePdfWriter writer;
    writer.settings().print_optimized = print_optimized;
    const fs::path raster = dir / "raster.pdf";
    ASSERT_EQ(writer.Write(u"ADA LOVELACE", kDay, kx::certificate::MonthNamesOf("en"), raster.string()), "");
    const std::string expected = ImageObject(WriteThroughQPainter(print_optimized, dir / "qpainter.pdf"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ImageObject(ReadFile(raster)), expected);
  }
}

TEST(CertificatePictureRoadTest, TheCommandLineLoadsNoQtGui) {
  TempDir dir;
  const std::string cli = std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf";
  ASSERT_TRUE(fs::exists(cli)) << cli << " is built with the tests";
  const std::string token = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());
  // The dynamic loader lists every library it opens, dlopen()ed ones too.
  const auto r = RunCommand({"env", "LD_DEBUG=files", "LC_ALL=", "LANG=en_US.UTF-8", cli, token + " Ada Lovelace",
                             "-o", (dir / "one.pdf").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_THAT(r.out, HasSubstr("libjpeg.so")) << "the loader's list is missing";
  EXPECT_THAT(r.out, Not(HasSubstr("libQt6Gui")));
  EXPECT_THAT(r.out, Not(HasSubstr("libQt6Widgets")));
  EXPECT_TRUE(fs::exists(dir / "one.pdf"));
}

// Its template, launch token, dates and --version need no Qt either: loading Qt Core and
// what it brings took some 7 ms of every run. ICU's common library is loaded, for the
// name's case mapping; its i18n library, which Qt Core would bring, is not.
TEST(CertificatePictureRoadTest, TheCommandLineLoadsNoQtAtAll) {
  TempDir dir;
  const std::string cli = std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf";
  ASSERT_TRUE(fs::exists(cli)) << "build kestrolux-certificate-pdf first";
  const std::string token = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());
  const std::vector<std::vector<std::string>> runs = {
      {"env", "LD_DEBUG=files", "LC_ALL=", "LANG=en_US.UTF-8", cli, token + " Ada Lovelace", "-o",
       (dir / "one.pdf").string()},
      {"env", "LD_DEBUG=files", cli, "--version"},
  };
  for (const auto& run : runs) {
    const auto r = RunCommand(run);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<std::string> loaded = kx::test::LoadedLibraries(r.out);
    ASSERT_THAT(loaded, Contains(StartsWith("libjpeg.so"))) << "the loader's list is missing";
    EXPECT_THAT(loaded, Not(Contains(StartsWith("libQt6")))) << run.back();
    EXPECT_THAT(loaded, Contains(StartsWith("libicuuc.so"))) << run.back();
    EXPECT_THAT(loaded, Not(Contains(StartsWith("libicui18n")))) << run.back();
  }
  EXPECT_TRUE(fs::exists(dir / "one.pdf"));
}

}  // namespace
