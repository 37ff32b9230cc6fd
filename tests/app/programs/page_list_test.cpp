#include "app/page_list.h"

#include <gtest/gtest.h>

namespace kx::app {
namespace {

TEST(PageListTest, AcceptsListsThatSelectAPage) {
  for (const char* list : {"", "1", " 1 ", "1-3", "2-", "3,1", "1-2000000000", "0-1", "9,2"}) {
    EXPECT_NO_THROW(CheckPageList(list, 3)) << list;
  }
}

TEST(PageListTest, NamesTheWholeListAndTheWrongItem) {
  struct Case {
    const char* list;
    const char* message;
  };
  const Case cases[] = {
      {"1,,2", "the page list '1,,2' is not valid: item 2 is empty"},
      {",1", "the page list ',1' is not valid: item 1 is empty"},
      {"1,", "the page list '1,' is not valid: item 2 is empty"},
      {"-1", "the page list '-1' is not valid: '-1' is not a page number or a range of pages (such as 3, 5-7 or 2-)"},
      {"2-,3", "the page list '2-,3' is not valid: '2-' is not a page number"},
      {"1-x", "the page list '1-x' is not valid: '1-x' is not a page number"},
      {"+2", "the page list '+2' is not valid: '+2' is not a page number"},
      {"99999999999", "the page list '99999999999' is not valid: '99999999999' is not a valid integer value"},
      {"0", "the page list '0' selects no page (the report has 3 pages)"},
      {"4", "the page list '4' selects no page (the report has 3 pages)"},
      {"5-2", "the page list '5-2' selects no page (the report has 3 pages)"},
  };
  for (const auto& c : cases) {
    try {
      CheckPageList(c.list, 3);
      ADD_FAILURE() << "accepted " << c.list;
    } catch (const PageListError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace kx::app
