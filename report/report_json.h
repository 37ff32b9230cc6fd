#pragma once
// Report files: a report's pages, bands, views, outline and anchors as JSON
// (the format is described in docs/report-format.md).

#include <memory>
#include <string>
#include <string_view>

#include "report/report.h"

namespace kx::report {

// Reads a report file; picture files are found relative to the file's folder and the
// report's file_name is set to path. Raises ReportFileError "<file>: <JSON pointer>: <problem>"
// for a file that cannot be read, is not JSON, or holds a wrong type, an unknown name or
// kind, an unknown property or a picture that cannot be loaded.
std::unique_ptr<Report> LoadReportFile(const std::string& path);

// The same for JSON text: source_name names it in messages, base_folder resolves picture files.
std::unique_ptr<Report> LoadReportJson(std::string_view json, const std::string& source_name,
                                       const std::string& base_folder);

}  // namespace kx::report
