#pragma once
// Parsing a report file's JSON text, with the position of a bad number given as
// the JSON pointer the rest of the reader's messages use.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace kx::report {

// Raises ReportFileError "source: not valid JSON: ..." for a syntax error, and
// "source: /pointer: the number ... is out of range" for a number no double holds.
nlohmann::json ParseReportJson(std::string_view text, const std::string& source);

}  // namespace kx::report
