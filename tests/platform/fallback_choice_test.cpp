// Which language a name is set in, and the fallback face chosen for it: the report
// font's genre and weight first, then the language, whatever the outline format.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/font_face.h"
#include "platform/text_language.h"

namespace kx::platform {
namespace {

// Sets the locale variables for one test and puts back what was there.
class LocaleScope {
 public:
  LocaleScope(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      const char* old = std::getenv(kNames[i]);
      if (old != nullptr) saved_[i] = old;
    }
    Set("LC_ALL", lc_all);
    Set("LC_CTYPE", lc_ctype);
    Set("LANG", lang);
  }
  ~LocaleScope() {
    for (int i = 0; i < 3; ++i) Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST(UserLocaleNameTest, LcAllThenLcCtypeThenLangThenC) {
  {
    LocaleScope scope("ja_JP.UTF-8", "ko_KR.UTF-8", "ur_PK.UTF-8");
    EXPECT_EQ(UserLocaleName(), "ja_JP.UTF-8");
  }
  {
    LocaleScope scope("", "ko_KR.UTF-8", "ur_PK.UTF-8");
    EXPECT_EQ(UserLocaleName(), "ko_KR.UTF-8");
  }
  {
    LocaleScope scope(nullptr, nullptr, "ur_PK.UTF-8");
    EXPECT_EQ(UserLocaleName(), "ur_PK.UTF-8");
  }
  {
    LocaleScope scope(nullptr, "", "");
    EXPECT_EQ(UserLocaleName(), "C");
  }
}

struct LanguageCase {
  const char* label;
  std::u32string chars;
  const char* locale;
  const char* expected;
};

class TextLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(TextLanguageTest, LocaleWhereItWritesTheScriptElseTheTextElseTheScript) {
  const LanguageCase& c = GetParam();
  EXPECT_EQ(TextLanguage(c.chars, c.locale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLanguageTest,
    ::testing::Values(
        // Han takes the reader's language where it writes Han ...
        LanguageCase{"HanJapanese", U"山田太郎", "ja_JP.UTF-8", "ja"},
        LanguageCase{"HanKorean", U"金", "ko_KR.UTF-8", "ko"},
        LanguageCase{"HanTaiwan", U"王小明", "zh_TW.UTF-8", "zh-tw"},
        LanguageCase{"HanHongKong", U"王小明", "zh_HK.UTF-8", "zh-hk"},
        LanguageCase{"HanChina", U"王小明", "zh_CN.UTF-8", "zh-cn"},
        // ... and Simplified Chinese for a reader whose language does not.
        LanguageCase{"HanC", U"王小明", "C.UTF-8", "zh-cn"},
        LanguageCase{"HanGerman", U"王小明", "de_DE.UTF-8", "zh-cn"},
        LanguageCase{"HanUrdu", U"王小明", "ur_PK.UTF-8", "zh-cn"},
        // Kana and Hangul say the language themselves.
        LanguageCase{"KanaC", U"さくら", "C.UTF-8", "ja"},
        LanguageCase{"KanaWithHanChinese", U"山田さくら", "zh_CN.UTF-8", "ja"},
        LanguageCase{"HangulC", U"김민준", "C", "ko"},
        LanguageCase{"HangulJapanese", U"김민준", "ja_JP.UTF-8", "ko"},
        // Arabic script: Urdu under an Urdu locale, Persian under a Persian one,
        // else Arabic.
        LanguageCase{"ArabicUrdu", U"عمران خان", "ur_PK.UTF-8", "ur"},
        LanguageCase{"ArabicPersian", U"زهرا کریمی", "fa_IR.UTF-8", "fa"},
        LanguageCase{"ArabicC", U"محمد علي", "C.UTF-8", "ar"},
        LanguageCase{"ArabicEnglish", U"محمد علي", "en_US.UTF-8", "ar"},
        // Scripts one language writes need none.
        LanguageCase{"SinhalaC", U"සුනිල්", "C.UTF-8", ""},
        LanguageCase{"SinhalaSinhala", U"සුනිල්", "si_LK.UTF-8", "si"},
        LanguageCase{"OnlyPunctuation", U"\u2013", "ja_JP.UTF-8", ""},
        LanguageCase{"Unreadable", U"王", "not a locale", "zh-cn"}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

TEST(LanguageMarkRankTest, RegionAndStyleInTheFamilyName) {
  EXPECT_EQ(LanguageMarkRank("Noto Sans CJK JP", "ja"), 0);
  EXPECT_GT(LanguageMarkRank("Noto Sans CJK SC", "ja"), 0);
  EXPECT_GT(LanguageMarkRank("WenQuanYi Zen Hei", "ja"), 0);
  EXPECT_EQ(LanguageMarkRank("Noto Sans CJK HK", "zh-hk"), 0);
  EXPECT_LT(LanguageMarkRank("Noto Sans CJK TC", "zh-hk"), LanguageMarkRank("Noto Sans CJK SC", "zh-hk"));
  EXPECT_EQ(LanguageMarkRank("Noto Nastaliq Urdu", "ur"), 0);
  EXPECT_GT(LanguageMarkRank("Noto Naskh Arabic", "ur"), 0);
  // A language without marks ranks every face alike.
  EXPECT_EQ(LanguageMarkRank("Noto Naskh Arabic", "ar"), LanguageMarkRank("Noto Sans Arabic", "ar"));
}

TEST(NameHasWordTest, WholeWordsOnly) {
  EXPECT_TRUE(NameHasWord("Noto Sans Mono CJK JP", "Mono"));
  EXPECT_TRUE(NameHasWord("Noto Sans Mono CJK JP", "JP"));
  EXPECT_FALSE(NameHasWord("Monotype Corsiva", "Mono"));
  EXPECT_FALSE(NameHasWord("Sansation", "Sans"));
  EXPECT_TRUE(NameHasWord("Source-Serif", "Serif"));
}

struct ChoiceCase {
  const char* label;
  const char* locale;
  std::u16string family;  // the report font
  bool bold;
  std::u32string chars;
  const char* expected_family;
};

class FallbackChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FallbackChoiceTest, GenreWeightAndLanguageOfTheReportFont) {
  const ChoiceCase& c = GetParam();
  LocaleScope scope(c.locale, nullptr, nullptr);
  const auto face = FontFace::OpenFallback(FontRequest{c.family, c.bold, false}, c.chars);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->resolved_family(), c.expected_family) << face->file_path();
  // A real bold face for bold text, a regular one else, as its PostScript name says
  // (Noto Nastaliq Urdu Bold gives itself the weight class of a regular face).
  const std::string& ps = face->postscript_name();
  EXPECT_EQ(ps.size() > 5 && ps.compare(ps.size() - 5, 5, "-Bold") == 0, c.bold) << ps;
  for (char32_t ch : c.chars) EXPECT_NE(face->NominalGlyph(ch), 0) << face->file_path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackChoiceTest,
    ::testing::Values(
        ChoiceCase{"JapaneseBold", "ja_JP.UTF-8", u"Arial", true, U"山田太郎", "Noto Sans CJK JP"},
        ChoiceCase{"JapaneseRegular", "ja_JP.UTF-8", u"Arial", false, U"山田太郎", "Noto Sans CJK JP"},
        ChoiceCase{"KoreanBold", "ko_KR.UTF-8", u"Arial", true, U"김민준", "Noto Sans CJK KR"},
        ChoiceCase{"KoreanHanBold", "ko_KR.UTF-8", u"Arial", true, U"金民俊", "Noto Sans CJK KR"},
        ChoiceCase{"ChineseBold", "zh_CN.UTF-8", u"Arial", true, U"王小明", "Noto Sans CJK SC"},
        ChoiceCase{"TaiwanBold", "zh_TW.UTF-8", u"Arial", true, U"王小明", "Noto Sans CJK TC"},
        ChoiceCase{"HongKongBold", "zh_HK.UTF-8", u"Arial", true, U"王小明", "Noto Sans CJK HK"},
        ChoiceCase{"HanUnderC", "C.UTF-8", u"Arial", true, U"王小明", "Noto Sans CJK SC"},
        ChoiceCase{"KanaUnderC", "C.UTF-8", u"Arial", true, U"さくら", "Noto Sans CJK JP"},
        ChoiceCase{"HanInCourier", "zh_CN.UTF-8", u"Courier", false, U"王小明", "Noto Sans Mono CJK SC"},
        ChoiceCase{"HanInTimes", "ja_JP.UTF-8", u"Times", true, U"山田太郎", "Noto Serif CJK JP"},
        ChoiceCase{"UrduBold", "ur_PK.UTF-8", u"Arial", true, U"عمران خان", "Noto Nastaliq Urdu"},
        ChoiceCase{"UrduRegular", "ur_PK.UTF-8", u"Arial", false, U"عمران خان", "Noto Nastaliq Urdu"},
        ChoiceCase{"ArabicUnderC", "C.UTF-8", u"Arial", true, U"محمد علي", "Noto Sans Arabic"},
        ChoiceCase{"SinhalaBold", "C.UTF-8", u"Arial", true, U"සුනිල්", "Noto Sans Sinhala"},
        ChoiceCase{"GujaratiBold", "C.UTF-8", u"Arial", true, U"પટેલ", "Noto Sans Gujarati"},
        ChoiceCase{"KannadaBold", "C.UTF-8", u"Arial", true, U"ಕನ್ನಡ", "Noto Sans Kannada"},
        ChoiceCase{"KannadaRegular", "C.UTF-8", u"Arial", false, U"ಕನ್ನಡ", "Noto Sans Kannada"},
        ChoiceCase{"SinhalaInTimes", "C.UTF-8", u"Times", true, U"සුනිල්", "Noto Serif Sinhala"},
        ChoiceCase{"GujaratiInLiberationSerif", "C.UTF-8", u"Liberation Serif", false, U"પટેલ",
                   "Noto Serif Gujarati"}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// The language is part of what is cached: one process, two locales, two faces.
TEST(FallbackChoiceCacheTest, SameCharactersUnderAnotherLocaleGiveAnotherFace) {
  std::shared_ptr<FontFace> japanese, chinese;
  {
    LocaleScope scope("ja_JP.UTF-8", nullptr, nullptr);
    japanese = FontFace::OpenFallback(FontRequest{u"Arial", true, false}, U"山田");
  }
  {
    LocaleScope scope("zh_CN.UTF-8", nullptr, nullptr);
    chinese = FontFace::OpenFallback(FontRequest{u"Arial", true, false}, U"山田");
  }
  ASSERT_NE(japanese, nullptr);
  ASSERT_NE(chinese, nullptr);
  EXPECT_EQ(japanese->resolved_family(), "Noto Sans CJK JP");
  EXPECT_EQ(chinese->resolved_family(), "Noto Sans CJK SC");
  LocaleScope scope("ja_JP.UTF-8", nullptr, nullptr);
  EXPECT_EQ(FontFace::OpenFallback(FontRequest{u"Arial", true, false}, U"山田"), japanese);
}

// A face inside a collection handed over alone (the preview's glyph painter loads
// only a file's first face): FreeType reads it as a single-face file with the same
// names and glyphs. A face in a file of its own is the file.
TEST(FaceDataTest, CollectionFaceStandsAloneAndSingleFileIsItself) {
  LocaleScope scope("zh_CN.UTF-8", nullptr, nullptr);
  const auto han = FontFace::OpenFallback(FontRequest{u"Arial", true, false}, U"王小明");
  ASSERT_NE(han, nullptr);
  ASSERT_NE(han->face_index(), 0) << "Noto Sans CJK SC is not the collection's first face";
  const std::vector<std::uint8_t> data = han->FaceData();
  ASSERT_GE(data.size(), 4u);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "OTTO");
  EXPECT_LT(data.size(), han->FileData().size());
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face), 0);
  EXPECT_EQ(face->num_faces, 1);
  EXPECT_EQ(face->num_glyphs, han->glyph_count());
  EXPECT_EQ(std::string(FT_Get_Postscript_Name(face)), han->postscript_name());
  for (char32_t c : std::u32string(U"王小明")) EXPECT_EQ(FT_Get_Char_Index(face, c), han->NominalGlyph(c));
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  const auto arial = FontFace::Open(FontRequest{u"Arial", true, false});
  EXPECT_EQ(arial->FaceData(), arial->FileData());
}

}  // namespace
}  // namespace kx::platform
