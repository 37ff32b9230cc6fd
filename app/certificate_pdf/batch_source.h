#pragma once
// What a batch writes: the rows of a names file (one name a line) or of a data file
// (CSV with a header), each row's placeholder values, and the file each certificate
// is planned to take. Everything that can be wrong with them is found here, by line
// number, before the first certificate is written.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "certificate/template_fill.h"
#include "platform/error_place.h"

namespace kx::app {

struct BatchRow {
  std::size_t line = 0;               // where it starts in its file, from 1
  std::u16string name;                // cleaned and upper-cased; empty: nothing to write
  std::vector<std::u16string> fields;  // a data file's fields, one per column
};

struct BatchSource {
  std::string path;
  bool is_data = false;              // a data file, not a names file
  std::vector<std::string> columns;  // a data file's header
  std::size_t header_line = 0;
  std::vector<BatchRow> rows;

  // "the names file '...'" or "the data file '...'".
  std::string Named() const;
};

// Raises NamesFileError or DataFileError.
BatchSource ReadNamesSource(const std::string& path);
BatchSource ReadDataSource(const std::string& path);

// A batch that cannot be planned: an unknown placeholder, a file name two rows share,
// a pattern that gives no name. Its place is the input and, where it has one, the line.
class BatchPlanError : public std::runtime_error, public platform::PlacedError {
 public:
  BatchPlanError(const std::string& message, platform::ErrorPlace place)
      : std::runtime_error(message), platform::PlacedError(std::move(place)) {}
};

// The values of one row's placeholders: {{name}}, {{date}} (a "date" column, else or
// when the row's is empty `today`, as the grant line writes it) and every column.
certificate::CertificateFields FieldsOfRow(const BatchSource& source, const BatchRow& row, const std::u16string& today);

// Raises BatchPlanError for the first placeholder that is neither {{name}}, {{date}}
// nor a column of `source` (none: a certificate without data).
void CheckPlaceholders(const std::vector<certificate::PlaceholderUse>& uses, const BatchSource* source);

// The placeholders of a --file-name pattern, as PlaceholderUses.
std::vector<certificate::PlaceholderUse> PatternPlaceholders(const std::u16string& pattern);

struct PlannedFile {
  std::string file_name;   // no folder; empty for a row without a name
  std::string base_name;   // the same before any " (2)": what further numbered names are made from
  bool shortened = false;  // a value was cut to fit
};

// The file of every row, in the file's order. Names follow `pattern` when given, else
// "Kestrolux Certificate - NAME.pdf". A names file's rows, and rows a pattern without
// placeholders makes equal on purpose, share a name as " (2)", " (3)"; two data rows
// that come out the same are an error naming both lines, as is a pattern that gives
// a row no name.
std::vector<PlannedFile> PlanFileNames(const BatchSource& source, const std::optional<std::u16string>& pattern,
                                       const std::u16string& today);

}  // namespace kx::app
