// PDFExport1's stored settings, as the save command and the command line start from them.

#include <gtest/gtest.h>

#include "certificate/stored_export_settings.h"

namespace {

using kx::pdf::PdfEncBit;

// Every stored field is pinned to a value. Protection allows printing, copying and annotations but
// not modifying, and the document metadata fields carry the product name.
TEST(StoredExportSettings, OwnSettings) {
  const auto s = kx::certificate::StoredPdfExportSettings();
  EXPECT_TRUE(s.compressed);
  EXPECT_TRUE(s.embedded_fonts) << "stored on, unlike the component's default";
  EXPECT_TRUE(s.embed_fonts_if_protected);
  EXPECT_TRUE(s.open_after_export);
  EXPECT_TRUE(s.print_optimized);
  EXPECT_TRUE(s.outline);
  EXPECT_FALSE(s.background);
  EXPECT_FALSE(s.html_tags);
  EXPECT_EQ(s.quality, 100);
  EXPECT_EQ(s.title, u"Kestrolux Certificate");
  EXPECT_EQ(s.author, u"Kestrolux");
  EXPECT_EQ(s.subject, u"Kestrolux Certificate");
  EXPECT_EQ(s.keywords, u"");
  EXPECT_EQ(s.creator, u"Kestrolux");
  EXPECT_EQ(s.producer, u"Kestrolux");
  EXPECT_EQ(s.user_password, "");
  EXPECT_EQ(s.owner_password, "");
  EXPECT_TRUE(s.protection_flags.Has(PdfEncBit::kPrint));
  EXPECT_FALSE(s.protection_flags.Has(PdfEncBit::kModify));
  EXPECT_TRUE(s.protection_flags.Has(PdfEncBit::kCopy));
  EXPECT_TRUE(s.protection_flags.Has(PdfEncBit::kAnnot));
  EXPECT_FALSE(s.hide_toolbar);
  EXPECT_FALSE(s.hide_menubar);
  EXPECT_FALSE(s.hide_window_ui);
  EXPECT_FALSE(s.fit_window);
  EXPECT_TRUE(s.center_window);
  EXPECT_TRUE(s.print_scaling);
  // The component's own default stays off.
  EXPECT_FALSE(kx::pdf::PdfExportSettings{}.embedded_fonts);
}

// Fields are set before ApplyStoredSettings to show which ones it overwrites. The file name
// survives. Overwrite_prompt, set to false here, comes back true from the stored settings.
TEST(StoredExportSettings, FilterSettingsAndFileNameKept) {
  kx::pdf::PdfExport exporter;
  exporter.filter().file_name = "kept.pdf";
  exporter.filter().overwrite_prompt = false;
  kx::certificate::ApplyStoredSettings(exporter);
  const auto& f = exporter.filter();
  EXPECT_EQ(f.file_name, "kept.pdf");
  EXPECT_TRUE(f.show_dialog);
  EXPECT_FALSE(f.export_not_printable);
  EXPECT_TRUE(f.use_file_cache);
  EXPECT_EQ(f.default_path, "");
  EXPECT_TRUE(f.show_progress);
  EXPECT_TRUE(f.overwrite_prompt);
  EXPECT_FALSE(f.data_only);
  // Applying also replaces the exporter's own settings: embedded fonts end up on even though a
  // default-built PdfExportSettings has them off.
  EXPECT_TRUE(exporter.settings().embedded_fonts);
}

}  // namespace
