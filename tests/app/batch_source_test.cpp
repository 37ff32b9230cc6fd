// Placeholders and the plan of a batch: which texts hold which placeholders, what
// they are filled with, which file each row takes, and which plans are refused.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/certificate_pdf/batch_source.h"
#include "app/certificate_pdf/certificate_file_names.h"
#include "certificate/placeholders.h"
#include "certificate/template_fill.h"
#include "report/report_json.h"
#include "tests/support/case_name.h"

namespace {

using ::testing::HasSubstr;
using kx::app::BatchPlanError;
using kx::app::BatchRow;
using kx::app::BatchSource;
using kx::certificate::FillPlaceholders;
using kx::certificate::FindPlaceholders;

struct FillCase {
  const char* name;
  std::u16string text;
  // Placeholder names FindPlaceholders reports, in text order with repeats included.
  std::vector<std::string> found;
  // The text after filling from kValues, where "brace" maps to a value that itself looks like a
  // placeholder.
  std::u16string filled;
};

const std::map<std::string, std::u16string> kValues = {{"name", u"ADA"}, {"course", u"Art, I"}, {"a b", u"X"}};

// The cases fix the rules. Blanks and tabs around a name are trimmed, but inner blanks are kept,
// and unknown names stay as written. A third brace stays as text. Single braces, unclosed braces
// and names across a line break are not placeholders. An empty name is found but has no value, and
// a filled value is not scanned again.
const std::vector<FillCase> kFillCases = {
    {"None", u"Plain text", {}, u"Plain text"},
    {"One", u"Dear {{name}}!", {"name"}, u"Dear ADA!"},
    {"BlanksAroundTheName", u"{{ course\t}}", {"course"}, u"Art, I"},
    {"Several", u"{{name}}: {{course}}, {{name}}", {"name", "course", "name"}, u"ADA: Art, I, ADA"},
    {"InnerBlankKept", u"{{a b}}", {"a b"}, u"X"},
    {"UnknownLeftAsWritten", u"{{name}} {{grade}}", {"name", "grade"}, u"ADA {{grade}}"},
    {"TripleBraces", u"{{{name}}}", {"name"}, u"{ADA}"},
    {"NeverClosed", u"{{name", {}, u"{{name"},
    {"SingleBraces", u"{name}", {}, u"{name}"},
    {"NotAcrossALineBreak", u"{{na\nme}}", {}, u"{{na\nme}}"},
    {"EmptyName", u"{{}}", {""}, u"{{}}"},
    {"ValueWithBracesIsNotFilledAgain", u"{{brace}}", {"brace"}, u"{{name}}"},
};

class PlaceholderTest : public ::testing::TestWithParam<FillCase> {};

// The lookup returns nullptr for names without a value, which leaves the placeholder as written.
TEST_P(PlaceholderTest, FindsAndFills) {
  const FillCase& c = GetParam();
  std::vector<std::string> found;
  for (const auto& p : FindPlaceholders(c.text)) found.push_back(p.name);
  EXPECT_EQ(found, c.found);
  const std::u16string brace = u"{{name}}";
  EXPECT_EQ(FillPlaceholders(c.text,
                             [&](std::string_view name) -> const std::u16string* {
                               if (name == "brace") return &brace;
                               const auto it = kValues.find(std::string(name));
                               return it == kValues.end() ? nullptr : &it->second;
                             }),
            c.filled);
}

// CaseName gives each instance the name of its case.
INSTANTIATE_TEST_SUITE_P(Cases, PlaceholderTest, ::testing::ValuesIn(kFillCases), kx::test::CaseName());

// The first memo is named "namememo" in lower case, yet the test finds it as "NameMemo", since
// names match without regard to case. The id placeholder stands both in a link and in a bar code
// on a band.
constexpr char kTemplate[] = R"({"pages": [{"objects": [
  {"kind": "memo", "name": "namememo", "text": "x"},
  {"kind": "memo", "name": "DateMemo", "text": "y"},
  {"kind": "memo", "name": "Course", "text": "{{course}} for {{name}}", "url": "https://e.org/{{id}}"},
  {"kind": "band", "views": [{"kind": "bar_code", "name": "Code", "text": "{{id}}"}]}
]}]})";

// Fills twice with different ids. The second fill must start from the template's texts, because
// after the first fill the Course text holds no placeholder left to fill.
TEST(TemplateFillerTest, FillsFromTheLoadedTextsEveryTime) {
  auto report = kx::report::LoadReportJson(kTemplate, "t.json", ".");
  kx::certificate::TemplateFiller filler(*report);
  EXPECT_TRUE(filler.ShowsName());
  std::vector<std::string> uses;
  // Uses come in view order, and within a view the text comes before the link.
  for (const auto& use : filler.uses()) uses.push_back(use.name + " @ " + use.where);
  EXPECT_EQ(uses, (std::vector<std::string>{"course @ the text of view 'Course'", "name @ the text of view 'Course'",
                                            "id @ the link of view 'Course'", "id @ the bar code text of view 'Code'"}));
  for (const char16_t* id : {u"1", u"22"}) {
    kx::certificate::CertificateFields fields{u"ADA", u"May 01, 2026", {{"course", u"Art"}, {"id", id}}};
    filler.Fill(fields);
    auto& course = dynamic_cast<kx::report::MemoView&>(*report->FindObject("Course"));
    EXPECT_EQ(course.text, u"Art for ADA");
    EXPECT_EQ(course.url, u"https://e.org/" + std::u16string(id));
    EXPECT_EQ(dynamic_cast<kx::report::BarCodeView&>(*report->FindObject("Code")).text, id);
    // The name memo's whole text becomes the name, and the date memo gets "Granted: " before the
    // date.
    EXPECT_EQ(dynamic_cast<kx::report::MemoView&>(*report->FindObject("NameMemo")).text, u"ADA");
    EXPECT_EQ(dynamic_cast<kx::report::MemoView&>(*report->FindObject("DateMemo")).text, u"Granted: May 01, 2026");
  }
}

// In the template above, the name memo held plain text and was replaced by the name. A name memo
// holding placeholders instead keeps its text around the filled name.
TEST(TemplateFillerTest, ANameMemoWithPlaceholdersIsFilledNotReplaced) {
  auto report = kx::report::LoadReportJson(
      R"({"pages": [{"objects": [{"kind": "memo", "name": "NameMemo", "text": "Awarded to {{name}}"}]}]})", "t.json",
      ".");
  kx::certificate::TemplateFiller filler(*report);
  filler.Fill({u"ADA", u"", {}});
  EXPECT_EQ(dynamic_cast<kx::report::MemoView&>(*report->FindObject("NameMemo")).text, u"Awarded to ADA");
}

// A name placeholder that appears only in a link does not count as showing the name.
TEST(TemplateFillerTest, ANameOnlyInALinkIsNotShown) {
  auto report = kx::report::LoadReportJson(
      R"({"pages": [{"objects": [{"kind": "memo", "name": "M", "text": "Hello", "url": "https://e.org/{{name}}"}]}]})",
      "t.json", ".");
  EXPECT_FALSE(kx::certificate::TemplateFiller(*report).ShowsName());
}

struct PatternCase {
  const char* name;
  std::u16string pattern;
  std::string file_name;
};

// Values come from the map in the test. The colon in "Art: Part I" and the slash and backslash
// become "_", and a leading dot becomes "_". A missing ".pdf" is added and ".PDF" is lowered.
// Blanks around the name are trimmed, and an empty result gives no file name at all.
const std::vector<PatternCase> kPatternCases = {
    {"Plain", u"{{name}} - {{course}}.pdf", "ADA - Art_ Part I.pdf"},
    {"ExtensionAdded", u"{{name}}", "ADA.pdf"},
    {"ExtensionInCapitals", u"{{name}}.PDF", "ADA.pdf"},
    {"SlashInAValue", u"{{path}}.pdf", "a_b_c.pdf"},
    {"NoLeadingDot", u"{{dots}}.pdf", "_hidden.pdf"},
    {"NothingButTheExtension", u"{{empty}}.pdf", ""},
    {"BlanksAroundTrimmed", u" {{name}} .pdf", "ADA.pdf"},
};

class PatternFileNameTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternFileNameTest, FillsAndMakesSafe) {
  const std::map<std::string, std::u16string> values = {
      {"name", u"ADA"}, {"course", u"Art: Part I"}, {"path", u"a/b\\c"}, {"dots", u".hidden"}, {"empty", u""}};
  // Unknown names get nullptr, as for filling.
  const auto file = kx::app::MakePatternFileName(GetParam().pattern, [&](std::string_view name) {
    const auto it = values.find(std::string(name));
    return it == values.end() ? nullptr : &it->second;
  });
  EXPECT_EQ(file.file_name, GetParam().file_name);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatternFileNameTest, ::testing::ValuesIn(kPatternCases), kx::test::CaseName());

BatchSource DataSource(std::vector<BatchRow> rows) {
  BatchSource source;
  source.path = "rows.csv";
  source.is_data = true;
  source.columns = {"name", "course"};
  source.header_line = 1;
  source.rows = std::move(rows);
  return source;
}

std::vector<std::string> FileNames(const std::vector<kx::app::PlannedFile>& planned) {
  std::vector<std::string> names;
  for (const auto& file : planned) names.push_back(file.file_name);
  return names;
}

// Row 3 has an empty name, gets no file name in each plan, and is not refused. Rows 2 and 5 both
// print as ADA, so the default name would collide and the plan is refused. A pattern with course
// tells them apart, and a pattern without placeholders numbers the second.
TEST(PlanFileNamesTest, DataRowsThatShareANameAreRefusedNamingBothLines) {
  const BatchSource source =
      DataSource({{2, u"ADA", {u"Ada", u"Art"}}, {3, u"", {u"", u""}}, {5, u"ADA", {u"Ada", u"Maths"}}});
  try {
    kx::app::PlanFileNames(source, std::nullopt, u"today");
    ADD_FAILURE() << "planned";
  } catch (const BatchPlanError& e) {
    EXPECT_THAT(e.what(), HasSubstr("lines 2 and 5 of the data file 'rows.csv' would both be written to "
                                    "'Kestrolux Certificate - ADA.pdf'"));
  }
  EXPECT_EQ(FileNames(kx::app::PlanFileNames(source, u"{{name}} {{course}}", u"today")),
            (std::vector<std::string>{"ADA Art.pdf", "", "ADA Maths.pdf"}));
  // Without placeholders every certificate is meant to share the name.
  EXPECT_EQ(FileNames(kx::app::PlanFileNames(source, u"certificate.pdf", u"today")),
            (std::vector<std::string>{"certificate.pdf", "", "certificate (2).pdf"}));
}

// A names file (is_data left false) numbers equal names instead of refusing them.
TEST(PlanFileNamesTest, ANamesFileNumbersEqualNamesAsBefore) {
  BatchSource source;
  source.path = "names.txt";
  source.rows = {{1, u"ADA", {}}, {2, u"ADA", {}}};
  EXPECT_EQ(FileNames(kx::app::PlanFileNames(source, std::nullopt, u"today")),
            (std::vector<std::string>{"Kestrolux Certificate - ADA.pdf", "Kestrolux Certificate - ADA (2).pdf"}));
}

TEST(PlanFileNamesTest, APatternThatGivesARowNoNameIsRefused) {
  const BatchSource source = DataSource({{2, u"ADA", {u"Ada", u"Art"}}, {4, u"BOB", {u"Bob", u""}}});
  try {
    kx::app::PlanFileNames(source, u"{{course}}.pdf", u"today");
    ADD_FAILURE() << "planned";
  } catch (const BatchPlanError& e) {
    EXPECT_THAT(e.what(), HasSubstr("line 4 of the data file 'rows.csv' gets no file name"));
  }
}

// name, date and course are accepted. Course differs from the column course only in case and is
// refused, so placeholder names must match the column names exactly, case included. The message
// gives where the placeholder stands and the header's columns.
TEST(CheckPlaceholdersTest, NamesTheUnknownPlaceholderWhereItStandsAndTheColumns) {
  const BatchSource source = DataSource({{2, u"ADA", {u"Ada", u"Art"}}});
  EXPECT_NO_THROW(kx::app::CheckPlaceholders({{"name", "x"}, {"date", "y"}, {"course", "z"}}, &source));
  try {
    kx::app::CheckPlaceholders({{"course", "a"}, {"Course", "the text of view 'C'"}}, &source);
    ADD_FAILURE() << "accepted";
  } catch (const BatchPlanError& e) {
    EXPECT_THAT(e.what(), HasSubstr("{{Course}} in the text of view 'C' is not a column of the data file 'rows.csv': "
                                    "its header line (line 1) names 'name', 'course'"));
  }
  try {
    // Without a data file, only name and date are known.
    kx::app::CheckPlaceholders({{"course", "the text of view 'C'"}}, nullptr);
    ADD_FAILURE() << "accepted";
  } catch (const BatchPlanError& e) {
    EXPECT_THAT(e.what(), HasSubstr("only {{name}} and {{date}} exist without a data file"));
  }
}

// With no date column, the date given is used. A date column replaces it, but a blank value in
// that column falls back to the given date. name comes from the row's printed name, not from its
// column.
TEST(FieldsOfRowTest, ADateColumnIsTheDate) {
  BatchSource source = DataSource({{2, u"ADA", {u"Ada", u"Art"}}});
  EXPECT_EQ(*kx::app::FieldsOfRow(source, source.rows[0], u"today").Find("date"), u"today");
  source.columns = {"name", "date"};
  const auto fields = kx::app::FieldsOfRow(source, source.rows[0], u"today");
  EXPECT_EQ(*fields.Find("date"), u"Art");
  EXPECT_EQ(*fields.Find("name"), u"ADA");  // the name as printed, not the column's "Ada"
  source.rows[0].fields[1] = u" ";
  EXPECT_EQ(*kx::app::FieldsOfRow(source, source.rows[0], u"today").Find("date"), u"today");
}

}  // namespace
