#pragma once
// Checks a --pages list before anything is written, so that a typing slip is named
// as the user wrote it and a list that selects nothing writes no empty document.

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/error_place.h"

namespace kx::app {

// Its place is the list as given and, for a wrong item, "item N".
class PageListError : public std::runtime_error, public platform::PlacedError {
 public:
  PageListError(const std::string& message, platform::ErrorPlace place)
      : std::runtime_error(message), platform::PlacedError(std::move(place)) {}
};

// Items are page numbers (3) or ranges (5-7; the last item may be open: 2-), apart
// by commas; blanks are ignored and an empty list means every page. Raises
// PageListError naming the whole list and the item that is wrong, or saying that
// no page of the `total_pages` is selected.
void CheckPageList(const std::string& text, int total_pages);

}  // namespace kx::app
