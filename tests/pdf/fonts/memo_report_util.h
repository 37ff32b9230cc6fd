#pragma once
// Reports of memos for the document-font tests.

#include <string>

#include "tests/pdf/pdf_test_util.h"

namespace kx::test {

inline report::MemoView& AddMemo(report::Report& r, int page, double top, std::u16string text,
                                 const std::u16string& face = u"Arial", unsigned style = 0) {
  auto& m = AddView<report::MemoView>(r, page, 40, top, 900, 40);
  m.font.name = face;
  m.font.style = style;
  m.font.height = -16;
  m.text = std::move(text);
  return m;
}

// The text of object `number` from its header to "endobj" (first occurrence).
inline std::string ObjectText(const std::string& pdf, std::uint32_t number) {
  const std::string header = "\r\n" + std::to_string(number) + " 0 obj\r\n";
  const auto start = pdf.find(header);
  if (start == std::string::npos) return {};
  const auto end = pdf.find("endobj\r\n", start);
  return pdf.substr(start + 2, end + 8 - start - 2);
}

}  // namespace kx::test
