// Parses the input as the page list a user types. The first two bytes give the
// report's page count (0 to 4095); the rest is the text. Contract: nothing
// worse than a ConversionError, and the pages selected are what the list says.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "report/page_range.h"
#include "report/report_error.h"

namespace {

[[noreturn]] void Fail(const char* what, int page) {
  std::fprintf(stderr, "%s: page %d\n", what, page);
  std::abort();
}

// The whole numbers written as single items (no dash after the first
// character), as the user typed them.
std::set<long long> SingleItems(const std::string& list) {
  std::set<long long> numbers;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    if (!item.empty() && item.find('-', 1) == std::string::npos) {
      try {
        numbers.insert(std::stoll(item));
      } catch (const std::exception&) {
      }
    }
    start = end + 1;
  }
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int total_pages = (data[0] << 8 | data[1]) & 0x0FFF;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string list;
  for (char c : text) {
    if (c != ' ') list.push_back(c);
  }

  std::optional<kx::report::PageRange> range;
  try {
    range.emplace(text, total_pages);
  } catch (const kx::report::ConversionError&) {
    return 0;
  }

  if (range->all() != list.empty()) Fail("an empty list must select every page, any other list must not", 0);
  if (range->all()) {
    if (!range->pages().empty()) Fail("every page selected, yet pages are listed", *range->pages().begin());
    return 0;
  }
  // A page outside the report comes only from a single item that names it;
  // a range never reaches beyond the report.
  const std::set<long long> singles = SingleItems(list);
  for (int page : range->pages()) {
    if (!range->Contains(page)) Fail("a listed page is not contained", page);
    if ((page < 1 || page > total_pages) && singles.count(page) == 0) Fail("a range reached outside the report", page);
  }
  // No list selects more pages than the report has plus its single items.
  if (range->pages().size() > static_cast<size_t>(total_pages) + singles.size()) {
    Fail("more pages selected than the list can name", static_cast<int>(range->pages().size()));
  }
  for (int page : {0, 1, total_pages, total_pages + 1}) {
    if (range->Contains(page) != (range->pages().count(page) > 0)) Fail("Contains disagrees with the pages", page);
  }
  return 0;
}
