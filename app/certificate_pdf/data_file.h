#pragma once
// The data file of a batch: CSV as RFC 4180 has it (a header row, fields in double
// quotes that hold commas, quotes and line breaks), UTF-8 with or without a byte-order
// mark, read with libcsv. Every fault is named by the line it is on, before any
// certificate is written.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/certificate_pdf/file_line_error.h"
#include "platform/bounded_input.h"

namespace kx::app {

// Far more than a spreadsheet of recipients.
inline constexpr std::size_t kMaxDataFileBytes = 64 * kx::platform::kMiB;

// The column every data file has: the recipient's name.
inline constexpr char kNameColumn[] = "name";

class DataFileError : public FileLineError {
 public:
  using FileLineError::FileLineError;
};

struct DataRecord {
  std::size_t line = 0;             // the line it starts on, from 1
  std::vector<std::string> fields;  // UTF-8, one per column
};

struct DataFile {
  std::vector<std::string> header;  // column names as written
  std::size_t header_line = 1;
  std::vector<DataRecord> records;  // the rows after the header
  std::size_t name_column = 0;      // the index of kNameColumn in header
};

// Raises DataFileError for a file that cannot be read, is not UTF-8, is not CSV (a
// quote out of place, a quoted field never closed), has no header, a header with an
// empty or repeated name or without a "name" column, a row whose field count is not
// the header's, or no row at all.
DataFile ReadDataFile(const std::string& path);

// The same for bytes already read; `path` only names the file in messages.
DataFile ParseDataFile(std::string_view bytes, const std::string& path);

}  // namespace kx::app
