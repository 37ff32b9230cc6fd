// Reads the input as a batch's data file. Contract: no crash and no undefined
// behaviour on any bytes; a file that is read has a "name" column, every row has the
// header's number of fields, rows start on increasing lines past the header's, and
// every field is UTF-8 without NUL; a refusal names a line within the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/certificate_pdf/data_file.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

bool IsUtf8WithoutNul(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) return false;
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (const char c : bytes) lines += (c == '\n' || c == '\r') ? 1 : 0;
  try {
    const kx::app::DataFile file = kx::app::ParseDataFile(bytes, "fuzz.csv");
    if (file.name_column >= file.header.size() || file.header[file.name_column] != "name") Fail("no name column");
    std::size_t last = file.header_line;
    for (const kx::app::DataRecord& record : file.records) {
      if (record.fields.size() != file.header.size()) Fail("a row with the wrong number of fields");
      if (record.line <= last || record.line > lines) Fail("a row's line out of order or past the end");
      last = record.line;
      for (const std::string& field : record.fields) {
        if (!IsUtf8WithoutNul(field)) Fail("a field that is not UTF-8");
      }
    }
  } catch (const kx::app::DataFileError& e) {
    if (e.line() > lines) Fail("a refusal names a line past the end");
  }
  return 0;
}
