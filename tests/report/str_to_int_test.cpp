// Whole numbers as users type them: sign, digits, and the int range, nothing else.

#include "report/str_to_int.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "report/report_error.h"

namespace kx::report {
namespace {

// One accepted case: the text as typed and the int it must parse to.
struct Accepted {
  std::string text;
  int value;
};
// Gtest uses this overload to print a case's parameter in its messages, so a failing case shows
// its text in quotes instead of the struct's raw bytes.
void PrintTo(const Accepted& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class StrToIntAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, GivesTheValue) { EXPECT_EQ(StrToInt(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntAccepts,
                         ::testing::Values(Accepted{"0", 0}, Accepted{"42", 42}, Accepted{"+7", 7},
                                           Accepted{"-7", -7}, Accepted{"007", 7},
                                           Accepted{"2147483647", 2147483647},
                                           Accepted{"-2147483648", -2147483647 - 1},
                                           Accepted{"00000000000000000000001", 1}));

class StrToIntRefuses : public ::testing::TestWithParam<std::string> {};

// Any exception other than ConversionError leaves the test body, and gtest reports the case as
// failed.
TEST_P(StrToIntRefuses, NamesTheText) {
  try {
    StrToInt(GetParam());
    ADD_FAILURE() << "no ConversionError for \"" << GetParam() << '"';
  } catch (const ConversionError& e) {
    EXPECT_EQ(std::string(e.what()), "'" + GetParam() + "' is not a valid integer value");
  }
}

// Refused: lone signs, spaces on either side, trailing letters, hex, a decimal point, doubled
// signs, one past each end of the int range, and a value too large even for 64 bits.
INSTANTIATE_TEST_SUITE_P(Texts, StrToIntRefuses,
                         ::testing::Values("", "+", "-", " 1", "1 ", "1a", "0x10", "1.0", "--1", "+-1",
                                           "2147483648", "-2147483649", "99999999999999999999"));

}  // namespace
}  // namespace kx::report
