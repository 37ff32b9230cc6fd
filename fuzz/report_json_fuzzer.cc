// Reads the input as a report file, the way report-pdf reads one. Pictures
// named by file are looked up in the examples folder (KX_FUZZ_PICTURE_DIR), so
// the example report loads whole. Contract: nothing worse than a
// ReportFileError, and every such message names the file first.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/report_error.h"
#include "report/report_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kSource = "fuzz.json";
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto report = kx::report::LoadReportJson(text, kSource, KX_FUZZ_PICTURE_DIR);
    if (!report) {
      std::fprintf(stderr, "a report file loaded as nothing\n");
      std::abort();
    }
  } catch (const kx::report::ReportFileError& e) {
    const std::string_view message = e.what();
    if (message.substr(0, kSource.size() + 2) != kSource + ": ") {
      std::fprintf(stderr, "a message does not name the file first: %s\n", e.what());
      std::abort();
    }
  }
  return 0;
}
