#include "report/page_range.h"

#include <algorithm>
#include <sstream>

#include "report/report_error.h"

namespace kx::report {

int StrToInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) throw ConversionError(text);
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') throw ConversionError(text);
    value = value * 10 + (text[i] - '0');
    if (value > 2147483648LL) throw ConversionError(text);
  }
  if (negative) value = -value;
  if (value > 2147483647LL) throw ConversionError(text);
  return static_cast<int>(value);
}

PageRange::PageRange(const std::string& text, int total_pages) {
  std::string list;
  std::copy_if(text.begin(), text.end(), std::back_inserter(list), [](char c) { return c != ' '; });
  if (list.empty()) return;
  all_ = false;
  if (list.back() == '-') list += std::to_string(total_pages);

  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto dash = item.find('-');
    if (dash == std::string::npos) {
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
