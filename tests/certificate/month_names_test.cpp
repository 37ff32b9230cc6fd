// The month names the programs take from their own table, held against Qt's: for every
// locale Qt knows, for names as users write them in LANG and LC_TIME, and for the
// environment of a fresh process (Qt reads the system locale once per process).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <set>
#include <string>
#include <vector>

#include "certificate/month_names.h"
#include "tests/support/test_support.h"

namespace {

using kx::certificate::DateLocaleName;
using kx::certificate::MonthNamesOf;
using kx::test::RunCommand;

// Collects Qt's standalone long month names for months 1 to 12 as std::string, so the whole list
// compares element by element with Ours in one EXPECT_EQ.
std::vector<std::string> QtNames(const QLocale& locale) {
  std::vector<std::string> names;
  for (int m = 1; m <= 12; ++m) names.push_back(locale.standaloneMonthName(m, QLocale::LongFormat).toStdString());
  return names;
}

// Copies the programs' table entry for a locale name into owned strings. Each string_view from
// MonthNamesOf becomes a std::string, so the result has the same type as QtNames and the two
// vectors compare directly.
std::vector<std::string> Ours(std::string_view locale_name) {
  std::vector<std::string> names;
  for (std::string_view name : MonthNamesOf(locale_name)) names.emplace_back(name);
  return names;
}

// Builds the QLocale from the raw bytes read as Latin-1, so a name holding bytes above 0x7F
// reaches Qt as one character per byte instead of being decoded as UTF-8.
std::vector<std::string> QtNames(const std::string& locale_name) {
  return QtNames(QLocale(QString::fromLatin1(locale_name.data(), static_cast<qsizetype>(locale_name.size()))));
}

TEST(MonthNames, EveryLocaleQtKnowsByItsFullNameAndItsShortNames) {
  // All three wildcards give every locale Qt carries. The count check makes the test fail, rather
  // than pass on a handful of locales, when Qt lists few.
  const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  ASSERT_GT(locales.size(), 500);
  std::set<std::vector<std::string>> distinct;
  for (const QLocale& locale : locales) {
    // The C locale has no language code, so it is named "C". Every other locale is named
    // language_Script_Territory from Qt's own codes, for example de_Latn_DE.
    std::string full = "C";
    if (locale.language() != QLocale::C) {
      full = (QLocale::languageToCode(locale.language()) + u'_' + QLocale::scriptToCode(locale.script()) + u'_' +
              QLocale::territoryToCode(locale.territory()))
                 .toStdString();
    }
    // Each locale is checked three ways: by the full three-part name, and by Qt's own name() and
    // bcp47Name(), the shorter forms such as de_DE or de.
    EXPECT_EQ(Ours(full), QtNames(locale)) << full;
    for (const QString& name : {locale.name(), locale.bcp47Name()}) {
      EXPECT_EQ(Ours(name.toStdString()), QtNames(QLocale(name))) << name.toStdString();
    }
    // The lists collected here are Qt's, not the table's, so the count below says how many
    // distinct sets of month names the locales really have.
    distinct.insert(QtNames(locale));
  }
  // Not one list for all: the table tells the languages apart.
  EXPECT_GT(distinct.size(), 100u);
}

// Every language code Qt reads, with every territory and every script Qt knows.
TEST(MonthNames, EveryLanguageWithEveryTerritoryAndEveryScript) {
  // Both loops start at 1 because 0 is the Any value of both enums, which has no code of its own.
  std::vector<std::string> territories, scripts;
  for (int t = 1; t <= QLocale::LastTerritory; ++t) {
    territories.push_back(QLocale::territoryToCode(static_cast<QLocale::Territory>(t)).toStdString());
  }
  for (int s = 1; s <= QLocale::LastScript; ++s) {
    scripts.push_back(QLocale::scriptToCode(static_cast<QLocale::Script>(s)).toStdString());
  }
  int checked = 0;
  // Starts just after C and goes through every language. Each language is tried by its ISO 639-1,
  // 639-2B and 639-3 codes, so any of them may be written.
  for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
    const auto language = static_cast<QLocale::Language>(l);
    for (auto type : {QLocale::ISO639Part1, QLocale::ISO639Part2B, QLocale::ISO639Part3}) {
      const std::string code = QLocale::languageToCode(language, type).toStdString();
      // Qt returns an empty code when a language has none of that type. Such a code would only
      // test the fallback, so it is skipped.
      if (code.empty()) continue;
      EXPECT_EQ(Ours(code), QtNames(code)) << code;
      for (const std::string& territory : territories) {
        const std::string name = code + "_" + territory;
        // ASSERT rather than EXPECT: among tens of thousands of names, the first mismatch stops
        // the test instead of flooding the log.
        ASSERT_EQ(Ours(name), QtNames(name)) << name;
        ++checked;
      }
      for (const std::string& script : scripts) {
        // Scripts are joined with a hyphen and territories with an underscore, so both separators
        // are exercised.
        const std::string name = code + "-" + script;
        ASSERT_EQ(Ours(name), QtNames(name)) << name;
      }
    }
  }
  // Counts only language-territory pairs. The floor shows that the loops really ran over the full
  // enums.
  EXPECT_GT(checked, 50000);
}

// Names as they turn up in LANG and LC_TIME, and ones that go wrong.
class LocaleNameTable : public ::testing::TestWithParam<const char*> {};

// Each name goes to both sides exactly as written, malformed ones included, so the table must fall
// back wherever Qt falls back.
TEST_P(LocaleNameTable, SameNamesAsQtGivesForTheName) {
  EXPECT_EQ(Ours(GetParam()), QtNames(std::string(GetParam())));
}

// Besides well-formed names, the list holds charsets and modifiers after '.' and '@', wrong case,
// stray or doubled separators, old and three-letter codes, C and POSIX, the empty name, and bytes
// that are not UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Names, LocaleNameTable,
    ::testing::Values("de_DE.UTF-8", "de_DE.utf8", "de_DE@euro", "de_DE.ISO-8859-15@euro", "de-DE", "de.DE", "de@DE",
                      "DE_de", "de_at", "de_AT1", "de_", "de_D!E", "de_-AT", "de__AT", "de_AT ", "de AT", "_DE",
                      "sr_RS@latin", "sr@latin", "sr_Latn_RS", "sr_latn_RS", "sr_LATN_RS", "sr_ME", "sr_Cyrl_ME",
                      "sr_Zzzz_ME", "de_Zzzz_AT", "uz_UZ@cyrillic", "uz_Cyrl", "bs_Cyrl", "pa_PK", "zh_TW", "zh_HK",
                      "zh_Hant", "zh_Hans_HK", "zh_CN.GB18030", "pt", "pt_PT", "es_419", "en_001", "en_Dsrt",
                      "en_USA", "nb_NO", "no", "no_NO", "nn_NO", "tl", "sh", "in", "iw", "mo", "ji", "deu", "ger",
                      "fre", "zho", "chi", "ar_EG", "ar_IQ", "ar_MA", "ar_LB", "fa_IR", "ckb_IQ", "C", "c",
                      "C.UTF-8", "C.utf8", "POSIX", "", "garbage", "und", "und_DE", "xx_DE", "qq", "aa", "ab_GE",
                      "en_US.UTF-8@x", "\xE9s_ES", "es_\xC9S", "e\ts", "de_DE_AT", "ja_JP.eucJP"));

// A fresh process with only the given settings: what QLocale::system() names and what
// the programs name must be the same, and must be `first_month`.
struct EnvironmentCase {
  // Assignments in NAME=value form. They go after env -i, so the probe sees no other variable from
  // the test's own environment.
  std::vector<std::string> settings;
  // The line the probe must print first, the name of the first month.
  const char* first_month;
};

class EnvironmentTable : public ::testing::TestWithParam<EnvironmentCase> {};

// The helper program built with the tests. Its last argument picks which source of names it
// prints: "qt", "ours" or "now".
std::string Probe() { return std::string(KX_BINARY_DIR) + "/tests/kx-date-probe"; }

// Both runs share one argument list and differ only in the final "qt" or "ours", so any difference
// in output comes from the source of the names.
TEST_P(EnvironmentTable, QtSystemLocaleAndTheTableAgree) {
  std::vector<std::string> argv = {"env", "-i"};
  for (const std::string& setting : GetParam().settings) argv.push_back(setting);
  argv.push_back(Probe());
  std::vector<std::string> qt = argv, ours = argv;
  qt.push_back("qt");
  ours.push_back("ours");
  const auto from_qt = RunCommand(qt);
  const auto from_table = RunCommand(ours);
  ASSERT_EQ(from_qt.exit_code, 0) << from_qt.out;
  ASSERT_EQ(from_table.exit_code, 0) << from_table.out;
  // The whole output must match, not just its first line.
  EXPECT_EQ(from_table.out, from_qt.out);
  // The first line is also pinned to the expected month, so both sides agreeing on the wrong
  // locale still fails. With no newline, find gives npos and substr takes the whole output.
  EXPECT_EQ(from_table.out.substr(0, from_table.out.find('\n')), GetParam().first_month);
}

// Among the cases: LC_ALL outranks LC_TIME, which outranks LANG; a variable set to an empty value
// counts as unset; unknown or non-UTF-8 names fall back to English.
INSTANTIATE_TEST_SUITE_P(
    Settings, EnvironmentTable,
    ::testing::Values(EnvironmentCase{{}, "January"}, EnvironmentCase{{"LANG=de_DE.UTF-8"}, "Januar"},
                      EnvironmentCase{{"LC_ALL=de_DE.UTF-8"}, "Januar"},
                      EnvironmentCase{{"LC_TIME=fr_FR.UTF-8", "LANG=de_DE.UTF-8"}, "janvier"},
                      EnvironmentCase{{"LC_ALL=es_ES", "LC_TIME=fr_FR", "LANG=de_DE"}, "enero"},
                      EnvironmentCase{{"LC_ALL=", "LC_TIME=", "LANG=it_IT"}, "gennaio"},
                      EnvironmentCase{{"LC_ALL=", "LC_TIME=pl_PL", "LANG="}, "styczeń"},
                      EnvironmentCase{{"LANG="}, "January"}, EnvironmentCase{{"LANG=C", "LANGUAGE=de"}, "January"},
                      // LANGUAGE and LC_MESSAGES name the messages' language, not the dates'.
                      EnvironmentCase{{"LANG=de_DE", "LANGUAGE=fr"}, "Januar"},
                      EnvironmentCase{{"LC_MESSAGES=fr_FR", "LANG=de_DE"}, "Januar"},
                      EnvironmentCase{{"LANG=sr_RS@latin"}, "јануар"},
                      EnvironmentCase{{"LANG=sr_Latn_RS"}, "januar"},
                      EnvironmentCase{{"LANG=POSIX", "LC_TIME=ja_JP.UTF-8"}, "1月"},
                      EnvironmentCase{{"LC_ALL=POSIX", "LC_TIME=ja_JP.UTF-8"}, "January"},
                      EnvironmentCase{{"LANG=zh_TW.UTF-8"}, "1月"}, EnvironmentCase{{"LANG=klingon"}, "January"},
                      EnvironmentCase{{"LANG=xx_YY.UTF-8"}, "January"},
                      EnvironmentCase{{"LANG=\xF1_ES"}, "January"},
                      EnvironmentCase{{"LC_TIME=de_AT.UTF-8@euro"}, "Jänner"}));

// The arguments are taken in order. The first that is neither null nor empty wins, and when none
// is, the result is "C".
TEST(DateLocaleName, FirstSettingThatIsSetAndNotEmpty) {
  EXPECT_EQ(DateLocaleName("a", "b", "c"), "a");
  EXPECT_EQ(DateLocaleName("", "b", "c"), "b");
  EXPECT_EQ(DateLocaleName(nullptr, "", "c"), "c");
  EXPECT_EQ(DateLocaleName(nullptr, nullptr, nullptr), "C");
  EXPECT_EQ(DateLocaleName("", "", ""), "C");
}

// The date on the certificate is the local one: zones far from UTC on either side put
// it on another day than UTC's for hours of every day.
class LocalTimeTable : public ::testing::TestWithParam<const char*> {};

// In its "now" mode the probe prints two lines for the zone given by TZ. The text after the first
// newline must equal the first line, newline included.
TEST_P(LocalTimeTable, SameAsQtInTheZone) {
  const auto r = RunCommand({"env", "-i", std::string("TZ=") + GetParam(), Probe(), "now"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Without a newline there is no second line, so the test stops here instead of comparing
  // substrings taken from npos.
  const auto newline = r.out.find('\n');
  ASSERT_NE(newline, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(newline + 1), r.out.substr(0, newline + 1)) << GetParam();
}

// The zones span the extremes of +14 and -12, half-hour and three-quarter-hour offsets, and a
// POSIX rule string instead of a zone name.
INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeTable,
                         ::testing::Values("UTC", "Pacific/Kiritimati", "Etc/GMT+12", "America/St_Johns",
                                           "Asia/Kathmandu", "Europe/Berlin", "XYZ-3:30"));

}  // namespace
