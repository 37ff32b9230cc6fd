/*
 * Reads a batch's rows and settles every file name before any certificate is written.
 * ReadNamesSource and ReadDataSource turn a file into a BatchSource whose rows carry a cleaned
 * name and, for a data file, each field as UTF-16. FieldsOfRow gives one row's placeholder values,
 * CheckPlaceholders refuses placeholders the source cannot fill, and PlanFileNames gives each
 * named row its file, numbering repeats or refusing them. Every refusal is a BatchPlanError
 * carrying the source's path and, where known, the line.
 */
#include "app/certificate_pdf/batch_source.h"

#include <map>
#include <set>

#include "app/certificate_pdf/certificate_file_names.h"
#include "app/certificate_pdf/data_file.h"
#include "app/certificate_pdf/names_file.h"
#include "app/launch/launch_argument.h"
#include "certificate/placeholders.h"
#include "platform/message_text.h"
#include "platform/text_conversion.h"

namespace kx::app {

namespace {

using platform::Utf8ToUtf16;

constexpr char kDateColumn[] = "date";

std::string ColumnList(const std::vector<std::string>& columns) {
  std::string list;
  for (const std::string& column : columns) {
    if (!list.empty()) list += ", ";
    list += platform::QuoteForMessage(column);
  }
  return list;
}

}  // namespace

std::string BatchSource::Named() const {
  // Used in every message below, so each one names the kind of input as well as its path.
  return std::string(is_data ? "the data file " : "the names file ") + platform::QuoteForMessage(path);
}

BatchSource ReadNamesSource(const std::string& path) {
  BatchSource source;
  source.path = path;
  const std::vector<std::string> lines = ReadNamesFile(path);
  source.rows.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A names file has one row per line, so the line number is the index plus 1; such rows have no
    // fields.
    source.rows.push_back(BatchRow{i + 1, CleanRecipientName(Utf8ToUtf16(lines[i])), {}});
  }
  return source;
}

BatchSource ReadDataSource(const std::string& path) {
  DataFile file = ReadDataFile(path);
  BatchSource source;
  source.path = path;
  source.is_data = true;
  source.columns = std::move(file.header);
  source.header_line = file.header_line;
  source.rows.reserve(file.records.size());
  for (DataRecord& record : file.records) {
    BatchRow row;
    row.line = record.line;
    // Only the name is cleaned; the fields below keep the raw text, the name column included.
    row.name = CleanRecipientName(Utf8ToUtf16(record.fields[file.name_column]));
    row.fields.reserve(record.fields.size());
    for (const std::string& field : record.fields) row.fields.push_back(Utf8ToUtf16(field));
    source.rows.push_back(std::move(row));
  }
  return source;
}

certificate::CertificateFields FieldsOfRow(const BatchSource& source, const BatchRow& row,
                                           const std::u16string& today) {
  certificate::CertificateFields fields;
  fields.name = row.name;
  fields.date = today;
  // The loop stops at the shorter of header and row, so a short row gives no value for its missing
  // columns and fields past the header are dropped.
  for (std::size_t c = 0; c < source.columns.size() && c < row.fields.size(); ++c) {
    // A row without a date of its own is granted today, as without the column.
    if (source.columns[c] == kDateColumn && !TrimBlanks(row.fields[c]).empty()) fields.date = row.fields[c];
    // Every column is offered under its header name, the date column included, besides taking the
    // date.
    fields.columns.emplace_back(source.columns[c], row.fields[c]);
  }
  return fields;
}

void CheckPlaceholders(const std::vector<certificate::PlaceholderUse>& uses, const BatchSource* source) {
  // {{name}} and {{date}} are always accepted; a source adds its header columns, and a names file
  // has none.
  std::set<std::string> known = {"name", kDateColumn};
  if (source) known.insert(source->columns.begin(), source->columns.end());
  for (const certificate::PlaceholderUse& use : uses) {
    if (known.count(use.name) != 0) continue;
    const std::string placeholder = platform::QuoteForMessage(use.name, "{{", "}}");
    // For a data file the message lists the header's columns and points at the header line, where
    // the mistake is likelier to be.
    if (source && source->is_data) {
      throw BatchPlanError(placeholder + " in " + use.where + " is not a column of " + source->Named() +
                               ": its header line (line " +
                               std::to_string(source->header_line) + ") names " +
                               ColumnList(source->columns) + "; {{name}} and {{date}} always exist",
                           {source->path, "line " + std::to_string(source->header_line)});
    }
    // Reached for a names file as well as with no source; the place is where the placeholder was
    // used.
    throw BatchPlanError(placeholder + " in " + use.where +
                             " has no value: only {{name}} and {{date}} exist without a data file (--data FILE.csv)",
                         {use.where, ""});
  }
}

std::vector<certificate::PlaceholderUse> PatternPlaceholders(const std::u16string& pattern) {
  std::vector<certificate::PlaceholderUse> uses;
  for (const certificate::Placeholder& p : certificate::FindPlaceholders(pattern)) {
    uses.push_back({p.name, "the file name pattern (--file-name)"});
  }
  return uses;
}

std::vector<PlannedFile> PlanFileNames(const BatchSource& source, const std::optional<std::u16string>& pattern,
                                       const std::u16string& today) {
  // Equal names are meant where the pattern names every certificate alike, and are
  // the names file's known way; from the data's own columns they would hide a mistake.
  const bool numbered = !source.is_data || (pattern && certificate::FindPlaceholders(*pattern).empty());
  std::vector<PlannedFile> planned(source.rows.size());
  std::map<std::string, std::size_t> first_line;
  UniqueFileNames unique;
  for (std::size_t r = 0; r < source.rows.size(); ++r) {
    const BatchRow& row = source.rows[r];
    // A row without a name keeps the default PlannedFile, whose empty file_name marks nothing to
    // write.
    if (row.name.empty()) continue;
    CertificateFileName file;
    if (pattern) {
      const certificate::CertificateFields fields = FieldsOfRow(source, row, today);
      file = MakePatternFileName(*pattern, [&fields](std::string_view name) { return fields.Find(name); });
      // A pattern such as "{{note}}.pdf" gives this for a row whose note is empty.
      if (file.file_name.empty()) {
        throw BatchPlanError("line " + std::to_string(row.line) + " of " + source.Named() +
                                 " gets no file name: the file name pattern (--file-name) gives only '.pdf' for it",
                             {source.path, "line " + std::to_string(row.line)});
      }
    } else {
      file = MakeCertificateFileName(row.name);
    }
    if (numbered) {
      // base_name keeps the unnumbered name, so names made from it later count from it and not
      // from " (2)".
      planned[r] = PlannedFile{unique.Take(file.file_name), file.file_name, file.shortened};
      continue;
    }
    // emplace keeps the first line that took a name, so a second row with the same name finds it
    // and both lines are named.
    const auto [it, fresh] = first_line.emplace(file.file_name, row.line);
    if (!fresh) {
      throw BatchPlanError("lines " + std::to_string(it->second) + " and " + std::to_string(row.line) + " of " +
                               source.Named() + " would both be written to '" +
                               platform::QuoteForMessage(file.file_name, "", "") + "': give --file-name a column that tells them apart (such as \"{{name}} - "
                               "{{id}}.pdf\"), or a pattern without placeholders to number them",
                           {source.path, "line " + std::to_string(row.line)});
    }
    planned[r] = PlannedFile{file.file_name, file.file_name, file.shortened};
  }
  return planned;
}

}  // namespace kx::app
