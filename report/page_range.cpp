/*
 * Strips spaces from a typed page list and turns it into a set of 1-based page numbers; empty text
 * leaves the range selecting every page.
 */
#include "report/page_range.h"

#include <algorithm>
#include <sstream>

#include "report/str_to_int.h"

namespace kx::report {

PageRange::PageRange(const std::string& text, int total_pages) {
  std::string list;
  std::copy_if(text.begin(), text.end(), std::back_inserter(list), [](char c) { return c != ' '; });
  if (list.empty()) return;
  all_ = false;
  // A trailing dash is closed with the page count, so with 12 pages "5-" becomes "5-12" before the
  // list is split.
  if (list.back() == '-') list += std::to_string(total_pages);

  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto dash = item.find('-');
    if (dash == std::string::npos) {
      // A lone number is stored as typed, without checking it against total_pages.
      pages_.insert(StrToInt(item));
      continue;
    }
    const int first = StrToInt(item.substr(0, dash));
    const int last = StrToInt(item.substr(dash + 1));
    // Bounded by the report's length: a range like 1-2000000000 must not fill memory.
    for (int p = std::max(first, 1); p <= last && p <= total_pages; ++p) pages_.insert(p);
  }
}

}  // namespace kx::report
