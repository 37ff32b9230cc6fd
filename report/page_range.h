#pragma once
// The page list a user types ("1,3,5-12", "2-"): which 1-based pages an export covers.

#include <set>
#include <string>

namespace kx::report {

class PageRange {
 public:
  // Spaces are removed; empty text selects every page; a trailing "-" runs to the
  // last page. Raises ConversionError for an item that is not a whole number.
  PageRange(const std::string& text, int total_pages);

  bool all() const { return all_; }
  bool Contains(int page_number) const { return all_ || pages_.count(page_number) > 0; }
  const std::set<int>& pages() const { return pages_; }

 private:
  bool all_ = true;
  std::set<int> pages_;
};

}  // namespace kx::report
