/*
 * Streams the rows of the reports into a CSV file: open writes the header, add the rows of one
 * report, then complete and finish hand over to streamed_file; a returned string is the fault in
 * words, an empty optional means it went well.
 */
#include "quantomat/table_file.h"

#include "launcher/sheets.h"
#include "launcher/spreadsheet.h"
#include "quantomat/phrases.h"
#include "quantomat/speech.h"

namespace quantomat::program {

namespace spreadsheet = launcher::spreadsheet;

std::optional<std::string> table_file::open(const std::string& path,
                                            std::vector<std::string> columns, bool batch) {
  if (std::optional<std::string> refused = refused_outputs({}, path)) return refused;
  if (std::optional<std::string> fault = file_.open(path)) return fault;
  columns_ = std::move(columns);
  batch_ = batch;
  // columns_ itself stays without "Zeile", since add compares it with a report's own columns.
  std::vector<std::string> header = columns_;
  if (batch_) header.insert(header.begin(), "Zeile");
  return file_.append(spreadsheet::header(header));
}

std::optional<std::string> table_file::add(const launcher::prepared_report& report) {
  const spreadsheet::table table = launcher::sheets::table_of(report);
  // Checked before a row is put together, so a refused report adds nothing to the file.
  if (table.columns != columns_) return say(language::text(phrases::table_changed));
  std::string lines;
  // Taken by value, since the line number is inserted into it.
  for (spreadsheet::row row : table.rows) {
    if (batch_) row.insert(row.begin(), spreadsheet::whole{report.line});
    lines += spreadsheet::line(row);
  }
  return file_.append(lines);
}

std::optional<std::string> table_file::complete() { return file_.complete(); }

std::optional<std::string> table_file::finish() { return file_.finish(); }

}  // namespace quantomat::program
