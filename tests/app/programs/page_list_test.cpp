/*
 * Runs CheckPageList against a three-page report. A list passes when it selects at least one page.
 * A bad list throws PageListError, whose message starts with the whole list in quotes and then
 * names the faulty item or says that no page is selected.
 */
#include "app/page_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace kx::app {
namespace {

using ::testing::StartsWith;

TEST(PageListTest, AcceptsListsThatSelectAPage) {
  // These all pass: the empty list, an open range such as "2-", "1-2000000000" and "0-1", which
  // overlap pages 1 to 3, and "9,2", which still holds page 2.
  for (const char* list : {"", "1", " 1 ", "1-3", "2-", "3,1", "1-2000000000", "0-1", "9,2"}) {
    EXPECT_NO_THROW(CheckPageList(list, 3)) << list;
  }
}

struct BadListCase {
  const char* name;
  const char* list;
  const char* message;
};

class BadPageListTest : public ::testing::TestWithParam<BadListCase> {};

TEST_P(BadPageListTest, NamesTheWholeListAndTheWrongItem) {
  try {
    CheckPageList(GetParam().list, 3);
    // Reached only when no exception was thrown. Any exception other than PageListError leaves the
    // test and fails it.
    ADD_FAILURE() << "accepted " << GetParam().list;
  } catch (const PageListError& e) {
    // StartsWith lets the message carry more text after the expected part.
    EXPECT_THAT(e.what(), StartsWith(GetParam().message));
  }
}

// Items are counted from 1, so "1," has an empty item 2. "0", "4" and "5-2" parse but select
// nothing, and their message gives the page count.
INSTANTIATE_TEST_SUITE_P(
    PageList, BadPageListTest,
    ::testing::Values(
        BadListCase{"EmptyItemInside", "1,,2", "the page list '1,,2' is not valid: item 2 is empty"},
        BadListCase{"EmptyFirstItem", ",1", "the page list ',1' is not valid: item 1 is empty"},
        BadListCase{"EmptyLastItem", "1,", "the page list '1,' is not valid: item 2 is empty"},
        BadListCase{"Negative", "-1",
                    "the page list '-1' is not valid: '-1' is not a page number or a range of pages (such as 3, 5-7 or "
                    "2-)"},
        BadListCase{"OpenRangeBeforeMore", "2-,3", "the page list '2-,3' is not valid: '2-' is not a page number"},
        BadListCase{"LetterInARange", "1-x", "the page list '1-x' is not valid: '1-x' is not a page number"},
        BadListCase{"PlusSign", "+2", "the page list '+2' is not valid: '+2' is not a page number"},
        BadListCase{"TooLarge", "99999999999",
                    "the page list '99999999999' is not valid: '99999999999' is not a valid integer value"},
        BadListCase{"PageZero", "0", "the page list '0' selects no page (the report has 3 pages)"},
        BadListCase{"BeyondTheLastPage", "4", "the page list '4' selects no page (the report has 3 pages)"},
        BadListCase{"BackwardRange", "5-2", "the page list '5-2' selects no page (the report has 3 pages)"}),
    kx::test::CaseName());

}  // namespace
}  // namespace kx::app
