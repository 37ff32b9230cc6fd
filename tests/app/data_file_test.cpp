// The data file of a batch: CSV as spreadsheets write it, read with the line every
// row starts on, and every fault refused with the line it is on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/certificate_pdf/data_file.h"
#include "tests/support/case_name.h"

namespace {

using ::testing::HasSubstr;
using kx::app::DataFile;
using kx::app::DataFileError;
using kx::app::ParseDataFile;

using Rows = std::vector<std::vector<std::string>>;

// A case with an empty error must be accepted. An error_line of 0 marks a fault of the whole file
// (empty, header only, too large) rather than of one line.
struct DataCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> header;
  Rows rows;
  std::vector<std::size_t> lines;  // where each row starts
  std::size_t error_line = 0;
  std::string error;  // part of the message when refused
};

DataCase Good(const char* name, std::string bytes, std::vector<std::string> header, Rows rows,
              std::vector<std::size_t> lines) {
  return {name, std::move(bytes), std::move(header), std::move(rows), std::move(lines), 0, ""};
}
DataCase Bad(const char* name, std::string bytes, std::size_t line, std::string error) {
  return {name, std::move(bytes), {}, {}, {}, line, std::move(error)};
}

const std::vector<DataCase> kCases = {
    Good("Plain", "name,course\nAda,Maths\nBob,Art\n", {"name", "course"}, {{"Ada", "Maths"}, {"Bob", "Art"}}, {2, 3}),
    Good("NoFinalLineEnd", "name\nAda", {"name"}, {{"Ada"}}, {2}),
    Good("CrLfAndBom", "\xEF\xBB\xBFname,grade\r\nAda,A\r\nBob,B\r\n", {"name", "grade"}, {{"Ada", "A"}, {"Bob", "B"}},
         {2, 3}),
    Good("LoneCr", "name\rAda\rBob", {"name"}, {{"Ada"}, {"Bob"}}, {2, 3}),
    Good("QuotedCommaQuoteAndLineBreak",
         "course,name\n\"Engines, Part I\",\"Ada \"\"the Countess\"\"\"\n\"Poetry\nand Prose\",Jos\xC3\xA9\nArt,Bob\n",
         {"course", "name"},
         {{"Engines, Part I", "Ada \"the Countess\""}, {"Poetry\nand Prose", "Jos\xC3\xA9"}, {"Art", "Bob"}},
         {2, 3, 5}),
    Good("QuotedCrLfKept", "name,note\r\nAda,\"a\r\nb\"\r\n", {"name", "note"}, {{"Ada", "a\r\nb"}}, {2}),
    Good("BlankLinesSkipped", "\nname\n\n  \nAda\n\nBob\n", {"name"}, {{"Ada"}, {"Bob"}}, {5, 7}),
    Good("EmptyFieldsKept", "name,course,grade\n,,\nAda,,A\n", {"name", "course", "grade"},
         {{"", "", ""}, {"Ada", "", "A"}}, {2, 3}),
    Good("NonLatin", "name,city\n\xD0\x90\xD0\xB9\xD0\xB3\xD0\xB5\xD1\x80\xD0\xB8\xD0\xBC,\xE6\x9D\xB1\xE4\xBA\xAC\n",
         {"name", "city"}, {{"\xD0\x90\xD0\xB9\xD0\xB3\xD0\xB5\xD1\x80\xD0\xB8\xD0\xBC", "\xE6\x9D\xB1\xE4\xBA\xAC"}}, {2}),
    Good("HeaderCaseKept", "Course,name\nArt,Ada\n", {"Course", "name"}, {{"Art", "Ada"}}, {2}),
    Bad("TooFewFields", "name,course\nAda,Maths\nBob\n", 3, "line 3 has 1 field, the header line has 2"),
    Bad("UnquotedComma", "name,course\nAda,Maths, Part I\n", 2, "line 2 has 3 fields, the header line has 2"),
    Bad("CountedFromTheRowsStart", "name,note\nAda,\"x\ny\"\nBob,z,extra\n", 4, "line 4 has 3 fields"),
    Bad("QuoteNeverClosed", "name,note\nAda,ok\nBob,\"open\nstill\n", 3,
        "ends inside a quoted field that starts on line 3"),
    Bad("QuoteInsideAField", "name\nA\"da\n", 2, "is not valid CSV on line 2"),
    Bad("TextAfterAClosingQuote", "name,x\n\"Ada\"x,1\n", 2, "is not valid CSV on line 2"),
    Bad("NoNameColumn", "Name,course\nAda,Art\n", 1, "has no column 'name' for the recipient's name (line 1 names 'Name', 'course'"),
    Bad("EmptyColumnName", "name,,grade\nAda,x,A\n", 1, "column 2 of the header line (line 1) has no name"),
    Bad("RepeatedColumnName", "name,grade,grade\nAda,A,B\n", 1, "names two columns 'grade'"),
    Bad("NotUtf8", "name\nJ\xFCrgen\n", 2, "holds the byte 0xFC, which is not UTF-8 on line 2 (field 1)"),
    Bad("NulByte", std::string("name\nA\0a\n", 9), 2, "holds a NUL byte on line 2"),
    Bad("Utf16", "\xFF\xFEn\0a\0", 1, "is UTF-16: save it as UTF-8"),
    Bad("Empty", "", 0, "is empty: it needs a header line and rows"),
    Bad("HeaderOnly", "name,course\n", 0, "holds a header line and no rows"),
    Bad("TooLarge", std::string(kx::app::kMaxDataFileBytes + 1, 'a'), 0, "is too large"),
};

class DataFileTest : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataFileTest, ReadsOrRefusesNamingTheLine) {
  const DataCase& c = GetParam();
  // An accepted file must match the header, every record's fields and starting line, and the index
  // of its name column.
  if (c.error.empty()) {
    const DataFile file = ParseDataFile(c.bytes, "rows.csv");
    EXPECT_EQ(file.header, c.header);
    ASSERT_EQ(file.records.size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(file.records[r].fields, c.rows[r]) << "row " << r;
      EXPECT_EQ(file.records[r].line, c.lines[r]) << "row " << r;
    }
    // name_column is the index of the header entry "name", wherever it stands, for example 1 in
    // "course,name".
    EXPECT_EQ(file.header[file.name_column], "name");
    return;
  }
  // A refused file must throw DataFileError, whose message names the file as given and contains
  // the expected text, and whose line() equals the expected line. Any other exception escapes and
  // fails the test.
  try {
    ParseDataFile(c.bytes, "rows.csv");
    ADD_FAILURE() << "accepted";
  } catch (const DataFileError& e) {
    EXPECT_THAT(e.what(), HasSubstr("the data file 'rows.csv'"));
    EXPECT_THAT(e.what(), HasSubstr(c.error));
    EXPECT_EQ(e.line(), c.error_line);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFileTest, ::testing::ValuesIn(kCases), kx::test::CaseName());

// A path that cannot be opened is refused with the path in the message, before any parsing.
TEST(DataFileReadTest, AFileThatCannotBeReadIsNamed) {
  try {
    kx::app::ReadDataFile("/nonexistent/rows.csv");
    ADD_FAILURE() << "read";
  } catch (const DataFileError& e) {
    EXPECT_THAT(e.what(), HasSubstr("the data file '/nonexistent/rows.csv' cannot be read"));
  }
}

}  // namespace
