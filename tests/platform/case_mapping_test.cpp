/*
 * Tests locale-aware upper-casing of UTF-16 text and the choice of locale for it. ToUpper maps by
 * full Unicode rules, so one letter can grow into several, and some rules hold only for Turkish,
 * Azeri, Greek or Lithuanian ids. IcuLocaleId turns a POSIX locale name into such an id, with ""
 * for root. CaseLocaleName picks the POSIX name from four candidates. Results are compared through
 * Hex16, so a failure shows code units, not glyphs.
 */
#include "platform/case_mapping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/test_support.h"

namespace kx::platform {
namespace {

using test::Hex16;

struct UpperCase {
  const char* name;
  const char* locale;  // an ICU locale id; "" for root
  std::u16string text;
  std::u16string upper;
};

class ToUpperTest : public ::testing::TestWithParam<UpperCase> {};

TEST_P(ToUpperTest, MapsAsUnicodeSaysForTheLocale) {
  const UpperCase& c = GetParam();
  // The message adds the input and the locale, since equal-looking letters can differ in code
  // units.
  EXPECT_EQ(Hex16(ToUpper(c.text, c.locale)), Hex16(c.upper)) << Hex16(c.text) << " under '" << c.locale << "'";
}

// The window program upper-cases the launch argument and fills the certificate with it,
// which upper-cases again.
TEST_P(ToUpperTest, SecondPassChangesNothing) {
  const UpperCase& c = GetParam();
  EXPECT_EQ(Hex16(ToUpper(c.upper, c.locale)), Hex16(c.upper));
}

// Ill-formed UTF-16 stays in place: a lone surrogate is copied unchanged and the letters around it
// are still mapped under the case's locale.
INSTANTIATE_TEST_SUITE_P(
    CaseMapping, ToUpperTest,
    ::testing::Values(
        UpperCase{"Empty", "", u"", u""}, UpperCase{"Ascii", "", u"john smith 42", u"JOHN SMITH 42"},
        UpperCase{"AlreadyUpper", "", u"ALREADY UPPER", u"ALREADY UPPER"},
        UpperCase{"Latin1", "", u"\u00E9l\u00E8ve \u00FF", u"\u00C9L\u00C8VE \u0178"},
        UpperCase{"Cyrillic", "", u"\u0436\u0451\u043B\u0442\u044B\u0439", u"\u0416\u0401\u041B\u0422\u042B\u0419"},
        // One letter becomes two or three.
        UpperCase{"SharpS", "", u"Wei\u00DF Stra\u00DFer", u"WEISS STRASSER"},
        UpperCase{"SharpSGerman", "de", u"Wei\u00DF", u"WEISS"},
        UpperCase{"LigatureFi", "", u"\uFB01ona", u"FIONA"},
        UpperCase{"ArmenianEchYiwn", "", u"\u054D\u0587\u0561\u056F", u"\u054D\u0535\u0552\u0531\u053F"},
        UpperCase{"NPrecededByApostrophe", "", u"\u0149", u"\u02BCN"},
        UpperCase{"GreekIotaDialytikaTonosRoot", "", u"\u0390", u"\u0399\u0308\u0301"},
        // Dotted and dotless i: Turkish and Azeri keep the dot, every other language drops it.
        UpperCase{"DottedDotlessIRoot", "", u"i\u0131\u0130", u"II\u0130"},
        UpperCase{"DottedDotlessIGerman", "de", u"i\u0131\u0130", u"II\u0130"},
        UpperCase{"DottedDotlessITurkish", "tr", u"i\u0131\u0130", u"\u0130I\u0130"},
        UpperCase{"DottedDotlessITurkishTerritory", "tr_TR", u"Wei\u00DF", u"WE\u0130SS"},
        UpperCase{"DottedDotlessIAzeri", "az", u"ilham", u"\u0130LHAM"},
        // Greek: accents go, a dialytika appears where the accent kept two vowels apart.
        UpperCase{"GreekRootKeepsAccents", "", u"\u0386\u03C1\u03B7\u03C2", u"\u0386\u03A1\u0397\u03A3"},
        UpperCase{"GreekAccentsDropped", "el", u"\u0386\u03C1\u03B7\u03C2 \u0395\u03BB\u03AD\u03BD\u03B7",
                  u"\u0391\u03A1\u0397\u03A3 \u0395\u039B\u0395\u039D\u0397"},
        UpperCase{"GreekDialytikaKept", "el", u"\u039C\u03B1\u0390\u03BF\u03C5", u"\u039C\u0391\u03AA\u039F\u03A5"},
        UpperCase{"GreekDialytikaAdded", "el_GR", u"\u039C\u03AC\u03B9\u03BF\u03C2", u"\u039C\u0391\u03AA\u039F\u03A3"},
        UpperCase{"GreekPolytonic", "el", u"\u1F00\u03BB\u03AE\u03B8\u03B5\u03B9\u03B1",
                  u"\u0391\u039B\u0397\u0398\u0395\u0399\u0391"},
        // Lithuanian writes a dot above i to keep it under an accent; capitals need none.
        UpperCase{"LithuanianDotRemoved", "lt", u"i\u0307 i\u0307\u0300", u"I I\u0300"},
        UpperCase{"LithuanianDotKeptElsewhere", "", u"i\u0307", u"I\u0307"},
        UpperCase{"Supplementary", "", u"\U00010428", u"\U00010400"},
        // Ill-formed UTF-16 is kept as it is, and the text after it still upper-cased.
        UpperCase{"LoneLowSurrogate", "", std::u16string(u"a\xDC00" u"b"), std::u16string(u"A\xDC00" u"B")},
        UpperCase{"LoneHighSurrogateBeforeSharpS", "de", std::u16string(u"\xD800" u"\u00DFa"),
                  std::u16string(u"\xD800" u"SSA")},
        UpperCase{"LoneHighSurrogateAtEnd", "tr", std::u16string(u"i\xD800"), std::u16string(u"\u0130\xD800")}),
    kx::test::CaseName());

// Each 3-unit chunk becomes 6 units, so 15000 units of input come out as 30000.
TEST(ToUpperTest, LongTextGrowsPastItsFirstGuess) {
  std::u16string text;
  std::u16string upper;
  for (int k = 0; k < 5000; ++k) {
    text += u"\u00DF\u0390x";
    upper += u"SS\u0399\u0308\u0301X";
  }
  EXPECT_EQ(ToUpper(text, ""), upper);
}

struct LocaleIdCase {
  const char* name;
  const char* posix;
  const char* icu;
};

class IcuLocaleIdTest : public ::testing::TestWithParam<LocaleIdCase> {};

TEST_P(IcuLocaleIdTest, ReadsThePosixName) { EXPECT_EQ(IcuLocaleId(GetParam().posix), GetParam().icu); }

// Codeset and @euro are dropped, @latin becomes the Latn script, case and hyphens are normalised,
// a territory that is neither two letters nor three digits is left out, and any name that isn't a
// language, such as C, POSIX or a path, yields root.
INSTANTIATE_TEST_SUITE_P(
    CaseMapping, IcuLocaleIdTest,
    ::testing::Values(LocaleIdCase{"C", "C", ""}, LocaleIdCase{"CUtf8", "C.UTF-8", ""}, LocaleIdCase{"Posix", "POSIX", ""},
                      LocaleIdCase{"Empty", "", ""}, LocaleIdCase{"LanguageOnly", "tr", "tr"},
                      LocaleIdCase{"Territory", "tr_TR.UTF-8", "tr_TR"}, LocaleIdCase{"Euro", "de_DE@euro", "de_DE"},
                      LocaleIdCase{"CodesetAndModifier", "el_GR.ISO-8859-7@euro", "el_GR"},
                      LocaleIdCase{"ScriptModifier", "sr_RS.UTF-8@latin", "sr_Latn_RS"},
                      LocaleIdCase{"ScriptTag", "az_latn_az", "az_Latn_AZ"}, LocaleIdCase{"Hyphen", "de-AT", "de_AT"},
                      LocaleIdCase{"ThreeLetters", "ast_ES.UTF-8", "ast_ES"},
                      LocaleIdCase{"NumericRegion", "es_419", "es_419"}, LocaleIdCase{"UpperLanguage", "LT_lt", "lt_LT"},
                      LocaleIdCase{"NotALanguage", "english", ""}, LocaleIdCase{"Digits", "12_34", ""},
                      LocaleIdCase{"OddTerritoryLeftAside", "tr_Turkey", "tr"},
                      LocaleIdCase{"Path", "../../etc/tr", ""}),
    kx::test::CaseName());

// The arguments stand for LC_ALL, LC_CTYPE, LC_TIME and LANG, in that order; null and empty are
// both skipped, and "C" is the result when all are.
TEST(CaseLocaleNameTest, FirstNonEmptyOfLcAllLcCtypeLcTimeLang) {
  EXPECT_EQ(CaseLocaleName("tr_TR", "de_DE", "el_GR", "lt_LT"), "tr_TR");
  EXPECT_EQ(CaseLocaleName("", "de_DE", "el_GR", "lt_LT"), "de_DE");
  EXPECT_EQ(CaseLocaleName(nullptr, nullptr, "el_GR", "lt_LT"), "el_GR");
  EXPECT_EQ(CaseLocaleName(nullptr, "", "", "lt_LT"), "lt_LT");
  EXPECT_EQ(CaseLocaleName(nullptr, nullptr, nullptr, nullptr), "C");
  EXPECT_EQ(CaseLocaleName("", "", "", ""), "C");
}

}  // namespace
}  // namespace kx::platform
