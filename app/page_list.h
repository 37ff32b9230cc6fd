#pragma once
// Checks a --pages list before anything is written, so that a typing slip is named
// as the user wrote it and a list that selects nothing writes no empty document.

#include <stdexcept>
#include <string>

namespace kx::app {

class PageListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Items are page numbers (3) or ranges (5-7; the last item may be open: 2-), apart
// by commas; blanks are ignored and an empty list means every page. Raises
// PageListError naming the whole list and the item that is wrong, or saying that
// no page of the `total_pages` is selected.
void CheckPageList(const std::string& text, int total_pages);

}  // namespace kx::app
