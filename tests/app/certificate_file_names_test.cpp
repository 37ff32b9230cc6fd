// File names of batch certificates: what is replaced, what is cut, what is made unique.

#include <gtest/gtest.h>

#include <string>

#include "app/certificate_pdf/certificate_file_names.h"

namespace {

using kx::app::MakeCertificateFileName;

TEST(CertificateFileName, ReplacesCharactersUnsafeInFileNames) {
  EXPECT_EQ(MakeCertificateFileName(u"A/B\\C:D*E?F\"G<H>I|J").file_name,
            "Kestrolux Certificate - A_B_C_D_E_F_G_H_I_J.pdf");
  EXPECT_EQ(MakeCertificateFileName(u"TAB\tNEWLINE\nDEL\x7f").file_name,
            "Kestrolux Certificate - TAB_NEWLINE_DEL_.pdf");
  EXPECT_EQ(MakeCertificateFileName(u"O'NEIL [JR.] & CO.").file_name, "Kestrolux Certificate - O'NEIL [JR.] & CO..pdf");
}

TEST(CertificateFileName, KeepsLettersOfEveryScriptAndDropsDirectionMarks) {
  EXPECT_EQ(MakeCertificateFileName(u"\u200F\u05E9\u05E8\u05D4\u200E \u202B\u0645\u0631\u064A\u0645\u202C").file_name,
            "Kestrolux Certificate - \u05E9\u05E8\u05D4 \u0645\u0631\u064A\u0645.pdf");
  EXPECT_EQ(MakeCertificateFileName(u"J\u00DCRGEN \u674E").file_name, "Kestrolux Certificate - J\u00DCRGEN \u674E.pdf");
}

TEST(CertificateFileName, CutsLongNamesOnAWholeCharacter) {
  // 199 one-byte letters and then three-byte ones: the cut may not split a character.
  std::u16string name(199, u'A');
  name += u"\u674E\u674E\u674E";
  const auto file = MakeCertificateFileName(name);
  EXPECT_TRUE(file.shortened);
  EXPECT_EQ(file.file_name, "Kestrolux Certificate - " + std::string(199, 'A') + ".pdf");
  EXPECT_LE(file.file_name.size(), 255u);

  const auto fits = MakeCertificateFileName(std::u16string(200, u'B'));
  EXPECT_FALSE(fits.shortened);
  EXPECT_EQ(fits.file_name, "Kestrolux Certificate - " + std::string(200, 'B') + ".pdf");
}

TEST(UniqueFileNames, NumbersRepeatsFromTwo) {
  kx::app::UniqueFileNames names;
  EXPECT_EQ(names.Take("Kestrolux Certificate - A.pdf"), "Kestrolux Certificate - A.pdf");
  EXPECT_EQ(names.Take("Kestrolux Certificate - A.pdf"), "Kestrolux Certificate - A (2).pdf");
  EXPECT_EQ(names.Take("Kestrolux Certificate - A.pdf"), "Kestrolux Certificate - A (3).pdf");
  // A name that happens to look like a numbered one is not handed out twice either.
  EXPECT_EQ(names.Take("Kestrolux Certificate - A (2).pdf"), "Kestrolux Certificate - A (2) (2).pdf");
  EXPECT_EQ(names.Take("Kestrolux Certificate - B.pdf"), "Kestrolux Certificate - B.pdf");
}

}  // namespace
