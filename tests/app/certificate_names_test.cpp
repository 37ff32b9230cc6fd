// Names in the world's main scripts, printed by the certificate command line: every
// character drawn with a real glyph, the template's fonts embedded when asked and
// the fallback faces always, and the text layer giving back exactly the name that
// was printed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/launch/launch_token.h"
#include "platform/text_conversion.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using kx::test::RunCommand;

const std::string kToken = kx::platform::Utf16ToUtf8(kx::app::BuiltInLaunchToken());

std::string Cli() { return std::string(KX_BINARY_DIR) + "/app/kestrolux-certificate-pdf"; }

struct NameCase {
  const char* script;
  const char* name;      // as Kestrolux passes it
  const char* expected;  // upper-cased, as the certificate prints it
};

// pdftotext wraps a right-to-left line in embedding controls (U+202A..U+202E) of
// its own; they are no part of the document's text.
std::string WithoutBidiControls(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
        static_cast<unsigned char>(text[i + 1]) == 0x80) {
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if (third >= 0xAA && third <= 0xAE) {
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string FirstLine(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) return line;
  }
  return {};
}

class CertificateNamesTest : public ::testing::TestWithParam<std::tuple<NameCase, bool>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Cli())) << Cli() << " is built with the tests";
    for (const char* tool : {"pdftotext", "pdffonts", "qpdf", "mutool"}) {
      // A missing reader must not let the case pass.
      ASSERT_TRUE(kx::test::HaveProgram(tool)) << tool << " is not installed";
    }
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  kx::test::TempDir dir_;
};

TEST_P(CertificateNamesTest, PrintsWithRealGlyphsAndExtractsExactly) {
  const auto& [c, embedded] = GetParam();
  const fs::path pdf = dir_ / "certificate.pdf";
  const auto run = RunCommand({"env", "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                               "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "LC_ALL=", "LANG=en_US.UTF-8", Cli(),
                               kToken + " " + c.name, "-o", pdf.string(),
                               embedded ? "--embed-fonts" : "--no-embed-fonts"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_THAT(run.out, Not(HasSubstr("Missing character")));

  const auto check = RunCommand({"qpdf", "--check", pdf.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;

  const auto text = RunCommand({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
  ASSERT_EQ(text.exit_code, 0) << text.out;
  EXPECT_EQ(WithoutBidiControls(FirstLine(text.out)), c.expected) << text.out;

  // MuPDF lists every glyph it draws with its index: none may be the missing glyph.
  const auto trace = RunCommand({"mutool", "trace", pdf.string()});
  ASSERT_EQ(trace.exit_code, 0) << trace.out;
  EXPECT_THAT(trace.out, HasSubstr("<g unicode=")) << "no glyphs traced";
  EXPECT_THAT(trace.out, Not(HasSubstr("glyph=\"0\""))) << "a .notdef box is drawn";

  const auto fonts = RunCommand({"pdffonts", pdf.string()});
  ASSERT_EQ(fonts.exit_code, 0) << fonts.out;
  std::istringstream rows(fonts.out);
  std::string row;
  int count = 0;
  for (int k = 0; std::getline(rows, row); ++k) {
    if (k < 2 || row.empty()) continue;  // the heading and its rule
    std::istringstream fields(row);
    std::vector<std::string> f;
    for (std::string s; fields >> s;) f.push_back(s);
    ASSERT_GE(f.size(), 6u) << row;
    // The "emb" column: the template's own fonts follow the setting; a fallback
    // face is embedded always, as no reader has it.
    const bool own = f[0].rfind("Arial", 0) == 0;
    EXPECT_EQ(f[f.size() - 5], embedded || !own ? "yes" : "no") << row;
    ++count;
  }
  EXPECT_GE(count, 2) << fonts.out;
}

const NameCase kNames[] = {
    {"Chinese", "王小明", "王小明"},
    {"Japanese", "山田太郎", "山田太郎"},
    {"Korean", "김민준", "김민준"},
    {"Arabic", "محمد علي", "محمد علي"},
    {"Persian", "زهرا کریمی", "زهرا کریمی"},
    {"Hebrew", "דוד כהן", "דוד כהן"},
    {"Thai", "สมชาย ใจดี", "สมชาย ใจดี"},
    {"Devanagari", "राहुल शर्मा", "राहुल शर्मा"},
    {"Bengali", "সৌরভ গাঙ্গুলী", "সৌরভ গাঙ্গুলী"},
    {"Tamil", "முத்து வேல்", "முத்து வேல்"},
    {"Amharic", "አበበ ቢቂላ", "አበበ ቢቂላ"},
    {"Greek", "Νίκος Παπαδόπουλος", "ΝΊΚΟΣ ΠΑΠΑΔΌΠΟΥΛΟΣ"},
    {"Cyrillic", "Анна Иванова", "АННА ИВАНОВА"},
    {"Vietnamese", "Nguyễn Thị Minh Khai", "NGUYỄN THỊ MINH KHAI"},
    {"Turkish", "Ayşe Yılmaz", "AYŞE YILMAZ"},
    // Yoruba with a dot below and a grave stacked on one letter, as decomposed marks.
    {"StackedMarks", "O\u0323\u0300s\u0323un Ade", "O\u0323\u0300S\u0323UN ADE"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, CertificateNamesTest, ::testing::Combine(::testing::ValuesIn(kNames),
                                                                          ::testing::Bool()),
                         [](const auto& case_info) {
                           return std::string(std::get<0>(case_info.param).script) +
                                  (std::get<1>(case_info.param) ? "_Embedded" : "_NotEmbedded");
                         });

// The fallback face a typographer would take beside the bold Arial name, under the
// reader's locale: the CJK face of the reader's region, Nastaliq for Urdu, sans-serif
// faces for the Indic scripts, bold where a bold face exists. Written without the
// template's fonts, the fallback face is embedded all the same.
struct LocaleNameCase {
  const char* label;
  const char* lang;
  const char* name;
  const char* face;  // the PostScript name the fallback font carries
  // Nastaliq climbs: its joined letters are attached one above the next, off the
  // baseline. Poppler starts a new word wherever a glyph leaves the baseline by
  // more than half a point, so it may split such a word with a space; the letters
  // and their order must still be exact.
  bool climbs = false;
};

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

class CertificateLocaleNamesTest : public ::testing::TestWithParam<LocaleNameCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Cli())) << Cli() << " is built with the tests";
    for (const char* tool : {"pdftotext", "pdffonts", "mutool"}) {
      ASSERT_TRUE(kx::test::HaveProgram(tool)) << tool << " is not installed";
    }
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  kx::test::TempDir dir_;
};

TEST_P(CertificateLocaleNamesTest, NameIsSetInTheFaceOfItsLanguageAndEmbedded) {
  const LocaleNameCase& c = GetParam();
  const fs::path pdf = dir_ / "certificate.pdf";
  const auto run = RunCommand({"env", "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                               "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "LC_ALL=", "LC_CTYPE=",
                               std::string("LANG=") + c.lang, Cli(), kToken + " " + c.name, "-o", pdf.string(),
                               "--no-embed-fonts"});
  ASSERT_EQ(run.exit_code, 0) << run.out;

  const auto fonts = RunCommand({"pdffonts", pdf.string()});
  ASSERT_EQ(fonts.exit_code, 0) << fonts.out;
  std::istringstream rows(fonts.out);
  std::string row;
  std::vector<std::string> fallbacks;
  for (int k = 0; std::getline(rows, row); ++k) {
    if (k < 2 || row.empty()) continue;
    std::istringstream fields(row);
    std::vector<std::string> f;
    for (std::string s; fields >> s;) f.push_back(s);
    ASSERT_GE(f.size(), 6u) << row;
    const std::string& emb = f[f.size() - 5];
    if (f[0].rfind("Arial", 0) == 0) {
      EXPECT_EQ(emb, "no") << "the template's own font follows the setting: " << row;
    } else {
      EXPECT_EQ(emb, "yes") << "a fallback face is always embedded: " << row;
      fallbacks.push_back(f[0]);
    }
  }
  // The name's face, and where the date line of the locale needs one too, the
  // regular face of the same family.
  EXPECT_THAT(fallbacks, ::testing::Contains(std::string(c.face))) << fonts.out;
  const std::string family = std::string(c.face).substr(0, std::string(c.face).find('-') + 1);
  for (const std::string& face : fallbacks) EXPECT_THAT(face, ::testing::StartsWith(family)) << fonts.out;

  const auto text = RunCommand({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
  ASSERT_EQ(text.exit_code, 0) << text.out;
  if (c.climbs) {
    EXPECT_EQ(WithoutSpaces(WithoutBidiControls(FirstLine(text.out))), WithoutSpaces(c.name)) << text.out;
  } else {
    EXPECT_EQ(WithoutBidiControls(FirstLine(text.out)), c.name) << text.out;
  }
  const auto trace = RunCommand({"mutool", "trace", pdf.string()});
  ASSERT_EQ(trace.exit_code, 0) << trace.out;
  EXPECT_THAT(trace.out, Not(HasSubstr("glyph=\"0\""))) << "a .notdef box is drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CertificateLocaleNamesTest,
    ::testing::Values(
        LocaleNameCase{"JapaneseInJapan", "ja_JP.UTF-8", "山田太郎", "NotoSansCJKjp-Bold"},
        LocaleNameCase{"KoreanInKorea", "ko_KR.UTF-8", "김민준", "NotoSansCJKkr-Bold"},
        LocaleNameCase{"ChineseInChina", "zh_CN.UTF-8", "王小明", "NotoSansCJKsc-Bold"},
        LocaleNameCase{"ChineseInTaiwan", "zh_TW.UTF-8", "王小明", "NotoSansCJKtc-Bold"},
        // Kana tell a Japanese name wherever it is printed.
        LocaleNameCase{"KanaInC", "C.UTF-8", "さくら", "NotoSansCJKjp-Bold"},
        LocaleNameCase{"UrduInPakistan", "ur_PK.UTF-8", "عمران خان", "NotoNastaliqUrdu-Bold", true},
        LocaleNameCase{"ArabicInC", "C.UTF-8", "محمد علي", "NotoSansArabic-Bold"},
        LocaleNameCase{"Sinhala", "en_US.UTF-8", "සුනිල් පෙරේරා", "NotoSansSinhala-Bold"},
        LocaleNameCase{"Gujarati", "en_US.UTF-8", "નરેન્દ્ર પટેલ", "NotoSansGujarati-Bold"},
        LocaleNameCase{"Kannada", "en_US.UTF-8", "ರಾಜ್ ಕುಮಾರ್", "NotoSansKannada-Bold"}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// The text layer in reading order, as pdftotext reads it in its default mode and in
// its raw mode (the order of drawing): pointed Hebrew, Arabic harakat, zero-width
// non-joiners inside right-to-left and Indic words, Thai marks. In raw mode poppler
// gives the words of a right-to-left line in the order they stand on the page; each
// word must still be whole and exact.
struct ExtractionCase {
  const char* label;
  const char* name;      // as Kestrolux passes it
  const char* expected;  // as the certificate prints it
  bool rtl_words;        // raw mode may give the words right to left
};

std::vector<std::string> SortedWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::sort(words.begin(), words.end());
  return words;
}

class CertificateExtractionTest : public ::testing::TestWithParam<ExtractionCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Cli())) << Cli() << " is built with the tests";
    ASSERT_TRUE(kx::test::HaveProgram("pdftotext")) << "pdftotext is not installed";
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  kx::test::TempDir dir_;
};

TEST_P(CertificateExtractionTest, DefaultAndRawModeGiveTheNameAsTyped) {
  const ExtractionCase& c = GetParam();
  const fs::path pdf = dir_ / "certificate.pdf";
  const auto run = RunCommand({"env", "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                               "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "LC_ALL=", "LANG=C.UTF-8", Cli(),
                               kToken + " " + c.name, "-o", pdf.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const auto text = RunCommand({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
  ASSERT_EQ(text.exit_code, 0) << text.out;
  EXPECT_EQ(WithoutBidiControls(FirstLine(text.out)), c.expected) << "default mode";
  const auto raw = RunCommand({"pdftotext", "-raw", "-enc", "UTF-8", pdf.string(), "-"});
  ASSERT_EQ(raw.exit_code, 0) << raw.out;
  const std::string line = WithoutBidiControls(FirstLine(raw.out));
  if (c.rtl_words) {
    EXPECT_EQ(SortedWords(line), SortedWords(c.expected)) << "raw mode: " << line;
  } else {
    EXPECT_EQ(line, c.expected) << "raw mode";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, CertificateExtractionTest,
    ::testing::Values(
        ExtractionCase{"HebrewPoints", "שָׁלוֹם כֹּהֵן", "שָׁלוֹם כֹּהֵן", true},
        ExtractionCase{"HebrewPointsOneWord", "יִצְחָק", "יִצְחָק", false},
        ExtractionCase{"ArabicHarakatOneWord", "مُحَمَّد", "مُحَمَّد", false},
        ExtractionCase{"ArabicHarakatInside", "مُحَمَّد عَلِي", "مُحَمَّد عَلِي", true},
        ExtractionCase{"PersianNonJoiner", "می\u200cخواهم رضایی", "می\u200cخواهم رضایی", true},
        ExtractionCase{"HebrewNonJoiner", "זהרה\u200c כהן", "זהרה\u200c כהן", true},
        ExtractionCase{"DevanagariNonJoiner", "क्\u200cष मनोज", "क्\u200cष मनोज", false},
        ExtractionCase{"ThaiMarks", "ปิ่นทิพย์", "ปิ่นทิพย์", false},
        ExtractionCase{"OdiaConjuncts", "ପ୍ରଦ୍ୟୁମ୍ନ ମିଶ୍ର", "ପ୍ରଦ୍ୟୁମ୍ନ ମିଶ୍ର", false}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

}  // namespace
