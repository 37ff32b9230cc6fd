/*
 * Turns a data file's bytes into a header and rows. It refuses oversized and UTF-16 input, drops a
 * UTF-8 byte-order mark, and feeds libcsv one line at a time so that each record remembers the
 * line it starts on. The EndField and EndRecord callbacks gather fields into a Collector; the line
 * loop sets its in_record flag and EndRecord clears it. Only after the whole file has parsed are
 * fields checked for UTF-8 and NUL bytes, then the header for empty, repeated and missing name
 * columns, and then each row's field count against the header's. ReadDataFile reads the file
 * within the size bound and passes the bytes to ParseDataFile.
 */
#include "app/certificate_pdf/data_file.h"

#include <csv.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>

#include "platform/message_text.h"

namespace kx::app {

namespace {

std::string FileNamed(const std::string& path) {
  return "the data file " + platform::QuoteForMessage(path);
}

std::string Quoted(const std::string& text) { return platform::QuoteForMessage(text); }

// What libcsv hands over, with the line each record starts on.
struct Collector {
  std::vector<DataRecord> records;
  DataRecord current;
  bool in_record = false;
  // Counted by the line loop, not by libcsv: a record's line is copied from it when the record's
  // first non-blank line is fed.
  std::size_t line = 0;  // the line being parsed, from 1
};

void EndField(void* data, std::size_t size, void* collector) {
  auto& c = *static_cast<Collector*>(collector);
  // A null `data` gives an empty field, whatever `size` holds.
  c.current.fields.emplace_back(data ? static_cast<const char*>(data) : "", data ? size : 0);
}

void EndRecord(int, void* collector) {
  auto& c = *static_cast<Collector*>(collector);
  c.records.push_back(std::move(c.current));
  c.current = DataRecord{};
  c.in_record = false;
}

struct ParserDeleter {
  void operator()(csv_parser* parser) const {
    // csv_free releases only the parser's own buffers. The csv_parser struct itself came from new,
    // so it is deleted afterwards.
    csv_free(parser);
    delete parser;
  }
};

// The end of the line starting at `start`: after its CR, LF or CR LF.
std::size_t LineEnd(std::string_view text, std::size_t start) {
  const std::size_t at = text.find_first_of("\r\n", start);
  if (at == std::string_view::npos) return text.size();
  // In "a\r\nb", starting from 0, the CR is at 1 and is followed by LF, so the line ends at 3. A
  // lone CR or LF ends the line one byte past itself.
  return at + ((text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1);
}

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Why the field is not UTF-8 text, or "".
std::string Utf8Problem(const std::string& field) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(field.data());
  // The cast holds because ParseDataFile refuses any input longer than kMaxDataFileBytes, which
  // its static_assert keeps below the int32 maximum.
  const auto length = static_cast<std::int32_t>(field.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT decodes a NUL as 0, which is well-formed UTF-8, so it is refused separately here.
    if (c == 0) return "a NUL byte";
    if (c < 0) {
      char shown[8];
      // `start` is where the ill-formed sequence began. For example, a lone 0xC3 as the last byte
      // is shown as "the byte 0xC3, which is not UTF-8".
      std::snprintf(shown, sizeof shown, "0x%02X", bytes[start]);
      return std::string("the byte ") + shown + ", which is not UTF-8";
    }
  }
  return {};
}

}  // namespace

DataFile ParseDataFile(std::string_view bytes, const std::string& path) {
  static_assert(kMaxDataFileBytes < std::numeric_limits<std::int32_t>::max());
  if (bytes.size() > kMaxDataFileBytes) {
    throw DataFileError(FileNamed(path) + " is too large: it is larger than " + platform::SizeText(kMaxDataFileBytes),
                        path, 0);
  }
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    throw DataFileError(FileNamed(path) + " is UTF-16: save it as UTF-8 (CSV UTF-8)", path, 1);
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

  std::unique_ptr<csv_parser, ParserDeleter> parser(new csv_parser);
  // Strict mode makes a stray quote an error rather than text, and CSV_STRICT_FINI makes csv_fini
  // fail on a quote left open.
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  Collector c;
  // Fed a line at a time, so that every record knows the line it starts on.
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = LineEnd(bytes, start);
    const std::string_view line = bytes.substr(start, end - start);
    ++c.line;
    // Only a record's first non-blank line sets its line. A quoted field that spans lines keeps
    // in_record true until EndRecord clears it.
    if (!c.in_record && !IsBlankLine(line)) {
      c.in_record = true;
      c.current.line = c.line;
    }
    // csv_parse returns the number of bytes it consumed, so a count below the line's length means
    // it stopped at an error.
    if (csv_parse(parser.get(), line.data(), line.size(), EndField, EndRecord, &c) != line.size()) {
      const int error = csv_error(parser.get());
      if (error == CSV_ENOMEM) throw std::bad_alloc();
      throw DataFileError(FileNamed(path) + " is not valid CSV on line " + std::to_string(c.line) +
                              ": a double quote inside a field that does not start with one, or text after a "
                              "field's closing quote (a quote inside a quoted field is written twice: \"\")",
                          path, c.line);
    }
    start = end;
  }
  // csv_fini also flushes a last record that has no line ending. Its failure means a quote was
  // left open, which is why the message names the line `current` started on.
  if (csv_fini(parser.get(), EndField, EndRecord, &c) != 0) {
    throw DataFileError(FileNamed(path) + " ends inside a quoted field that starts on line " +
                            std::to_string(c.current.line) + ": its closing double quote is missing",
                        path, c.current.line);
  }

  if (c.records.empty()) throw DataFileError(FileNamed(path) + " is empty: it needs a header line and rows", path, 0);
  // Checked on the parsed fields, so a fault inside a multi-line field is reported at the line its
  // record starts on.
  for (const DataRecord& record : c.records) {
    for (std::size_t f = 0; f < record.fields.size(); ++f) {
      if (const std::string problem = Utf8Problem(record.fields[f]); !problem.empty()) {
        throw DataFileError(FileNamed(path) + " holds " + problem + " on line " + std::to_string(record.line) +
                                " (field " + std::to_string(f + 1) + "): save it as UTF-8",
                            path, record.line);
      }
    }
  }

  DataFile file;
  file.header = std::move(c.records.front().fields);
  const std::size_t header_line = c.records.front().line;
  file.header_line = header_line;
  std::set<std::string> seen;
  bool has_name = false;
  for (std::size_t f = 0; f < file.header.size(); ++f) {
    const std::string& column = file.header[f];
    if (column.empty()) {
      throw DataFileError(FileNamed(path) + ": column " + std::to_string(f + 1) + " of the header line (line " +
                              std::to_string(header_line) + ") has no name",
                          path, header_line);
    }
    // insert reports false for a name already seen, so the second of two equal names is the one
    // refused.
    if (!seen.insert(column).second) {
      throw DataFileError(FileNamed(path) + ": the header line (line " + std::to_string(header_line) +
                              ") names two columns " + Quoted(column),
                          path, header_line);
    }
    // The match is exact: "Name" or " name" is not the name column.
    if (column == kNameColumn) {
      file.name_column = f;
      has_name = true;
    }
  }
  if (!has_name) {
    std::string shown;
    for (const std::string& column : file.header) shown += (shown.empty() ? "" : ", ") + Quoted(column);
    throw DataFileError(FileNamed(path) + " has no column '" + kNameColumn + "' for the recipient's name (line " +
                            std::to_string(header_line) + " names " + shown +
                            "; column names are matched as written, lower case included)",
                        path, header_line);
  }
  for (std::size_t r = 1; r < c.records.size(); ++r) {
    DataRecord& record = c.records[r];
    // A row with too few or too many fields stops the whole parse, so no row is ever silently
    // padded or cut.
    if (record.fields.size() != file.header.size()) {
      throw DataFileError(FileNamed(path) + ": line " + std::to_string(record.line) + " has " +
                              std::to_string(record.fields.size()) + " field" +
                              (record.fields.size() == 1 ? "" : "s") + ", the header line has " +
                              std::to_string(file.header.size()) +
                              " (a field that holds a comma must be in double quotes)",
                          path, record.line);
    }
    file.records.push_back(std::move(record));
  }
  if (file.records.empty()) {
    throw DataFileError(FileNamed(path) + " holds a header line and no rows", path, 0);
  }
  return file;
}

DataFile ReadDataFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = platform::ReadBoundedFile(path, kMaxDataFileBytes);
  } catch (const platform::InputError& e) {
    throw DataFileError(FileNamed(path) + (e.too_large() ? " is too large: " : " cannot be read: ") + e.reason(), path,
                        0);
  }
  return ParseDataFile(bytes, path);
}

}  // namespace kx::app
