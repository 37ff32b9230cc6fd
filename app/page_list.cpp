/*
 * Checks a --pages list in two passes. The first pass checks each comma-separated item by its
 * syntax alone, so that an error can name the item as written. The second pass hands the list,
 * with spaces removed, to report::PageRange and looks for any page from 1 to total_pages that it
 * contains.
 */
#include "app/page_list.h"

#include <algorithm>
#include <string_view>

#include "platform/message_text.h"
#include "report/page_range.h"
#include "report/report_error.h"

namespace kx::app {

namespace {

bool IsNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void CheckPageList(const std::string& text, int total_pages) {
  std::string list;
  // Only spaces are dropped, so "1, 3" passes, but a tab inside an item makes that item fail the
  // syntax check.
  std::copy_if(text.begin(), text.end(), std::back_inserter(list), [](char c) { return c != ' '; });
  if (list.empty()) return;
  const std::string shown = "the page list '" + platform::CutForMessage(text) + "'";

  std::size_t start = 0;
  for (int number = 1;; ++number) {
    // find gives npos after the last comma, and min turns this into list.size(), which also marks
    // the item as the last one. For "1,,3", the second item is empty and is reported as "item 2".
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view item = std::string_view(list).substr(start, comma - start);
    const bool last = comma == list.size();
    if (item.empty()) {
      throw PageListError(shown + " is not valid: item " + std::to_string(number) + " is empty",
                          {text, "item " + std::to_string(number)});
    }
    const std::size_t dash = item.find('-');
    const bool ok =
        dash == std::string_view::npos
            ? IsNumber(item)
            : IsNumber(item.substr(0, dash)) && (IsNumber(item.substr(dash + 1)) || (last && dash + 1 == item.size()));
    if (!ok) {
      throw PageListError(shown + " is not valid: '" + platform::CutForMessage(std::string(item)) +
                              "' is not a page number or a range of pages (such as 3, 5-7 or 2-)",
                          {text, "item " + std::to_string(number)});
    }
    if (last) break;
    start = comma + 1;
  }

  try {
    const report::PageRange range(list, total_pages);
    for (int page = 1; page <= total_pages; ++page) {
      if (range.Contains(page)) return;
    }
  } catch (const report::ReportError& e) {
    throw PageListError(shown + " is not valid: " + e.what(), {text, ""});  // a number too large for a page
  }
  throw PageListError(shown + " selects no page (the report has " + std::to_string(total_pages) + " page" +
                          (total_pages == 1 ? "" : "s") + ")",
                      {text, ""});
}

}  // namespace kx::app
