#include "report/memo_layout.h"

#include "platform/message_text.h"
#include "report/report_error.h"

namespace kx::report {

namespace {

[[noreturn]] void RefuseLine(const MemoView& m, std::size_t units) {
  throw ReportError("Memo \"" + platform::EscapeControls(platform::CutForMessage(m.name)) +
                    "\" is too large to lay out (" + MemoTextSize(m.text) + " of text): a line of it would have " +
                    std::to_string(units) + " characters, more than the " + std::to_string(kMaxMemoLineUnits) +
                    " a line can hold; word wrap with word break cuts long words");
}

}  // namespace

std::string MemoTextSize(std::u16string_view text) {
  std::size_t bytes = 0;  // in UTF-8, as the report file holds it
  for (const char16_t c : text) bytes += c < 0x80 ? 1 : c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3;
  if (bytes >= 1000000) return std::to_string((bytes + 500000) / 1000000) + " MB";
  if (bytes >= 1000) return std::to_string((bytes + 500) / 1000) + " kB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

void CheckMemoBeforeLayout(const MemoView& m) {
  // With both on, the layout cuts every line to the box; the lines are checked after it.
  if (m.word_wrap && m.word_break) return;
  std::size_t run = 0;
  for (const char16_t c : m.text) {
    if (c == u'\r' || c == u'\n' || (m.word_wrap && c == u' ')) {
      run = 0;
    } else if (++run > kMaxMemoLineUnits) {
      // The length of the whole run is worth the second look: the message tells it.
      std::size_t units = 0, longest = 0;
      for (const char16_t d : m.text) {
        units = (d == u'\r' || d == u'\n' || (m.word_wrap && d == u' ')) ? 0 : units + 1;
        if (units > longest) longest = units;
      }
      RefuseLine(m, longest);
    }
  }
}

void CheckMemoLines(const MemoView& m, const std::vector<std::u16string>& lines) {
  for (const auto& line : lines) {
    if (line.size() > kMaxMemoLineUnits) RefuseLine(m, line.size());
  }
}

}  // namespace kx::report
