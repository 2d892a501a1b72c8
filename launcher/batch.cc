// Batch mode: a report per row of a CSV file, every row checked first.
#include <algorithm>
#include <set>
#include <string>

#include "launcher/csv.h"
#include "launcher/input.h"
#include "launcher/launcher.h"
#include "launcher/phrases.h"

namespace quantomat::launcher {

// Gives "file:line: option: message"; an error that belongs to no single option leaves that part
// out.
std::string describe(const batch_error& error, std::string_view file, language::spoken in) {
  std::string out = std::string(file) + ":" + std::to_string(error.line) + ": ";
  if (!error.option.empty()) out += error.option + ": ";
  return out + error.message.in(in);
}

struct batch_reader::impl {
  impl(report_kind r, source read, inputs c, preparing w)
      : report(r), rows(std::move(read)), common(std::move(c)), what(w) {}

  // The header's faults; nothing when it is sound.
  std::vector<batch_error> read_header();
  // Ends the reading. A fault in the CSV itself becomes one last row that carries it; without a
  // fault line nothing is returned, and the caller tells a failed read from a normal end by
  // read_failed().
  std::optional<row> structure_fault();

  report_kind report;
  csv::reader rows;
  inputs common;
  preparing what;
  // Stays 0 until a header record has been read; next() relies on this to tell a missing header
  // from a faulty one.
  long header_line = 0;
  std::size_t columns = 0;
  std::vector<std::string> names;
  bool started = false;
  bool done = false;
  // Set for a data row even when that row is faulty, so a file with only bad rows is not also
  // reported as having none.
  bool any_row = false;
};

std::vector<batch_error> batch_reader::impl::read_header() {
  std::vector<batch_error> errors;
  const std::optional<csv::record> header = rows.next();
  if (!header) {
    // These cases are left to structure_fault(), so they are not reported as a missing header.
    if (rows.fault_line() || rows.read_failed()) return errors;
    // The message shows the report's third and fourth options as a sample header, so options_of
    // must give at least four.
    errors.push_back({1,
                      {},
                      language::text(phrases::batch_no_header,
                                     std::string(options_of(report)[2].name) + "," +
                                         std::string(options_of(report)[3].name))});
    return errors;
  }
  header_line = header->line;
  columns = header->fields.size();
  const std::span<const option_info> options = options_of(report);
  std::set<std::string, std::less<>> seen;
  // The trimmed names become the keys under which next() stores the fields, column by column.
  for (const std::string& field : header->fields) names.emplace_back(input::trimmed(field));
  for (const std::string& name : names) {
    const bool known = std::any_of(options.begin(), options.end(),
                                   [&](const option_info& o) { return o.name == name; });
    // Unknown names never enter the set of seen names, so an unknown column that occurs twice is
    // reported as unknown both times.
    if (!known) {
      std::vector<std::string_view> option_names_list;
      for (const option_info& o : options) option_names_list.push_back(o.name);
      const std::string_view near = language::nearest(name, option_names_list);
      errors.push_back(
          {header->line, name.empty() ? std::string() : input::shown_name(name),
           name.empty() ? language::text(phrases::batch_unnamed_column, option_names(report))
           : !near.empty()
               ? language::text(phrases::batch_not_a_column_near, std::string(name_of(report)),
                                std::string(near))
               : language::text(phrases::batch_not_a_column, std::string(name_of(report)),
                                option_names(report))});
    } else if (!seen.insert(name).second) {
      errors.push_back({header->line, input::shown_name(name), language::text(phrases::batch_twice)});
    }
  }
  return errors;
}

std::optional<batch_reader::row> batch_reader::impl::structure_fault() {
  done = true;
  if (!rows.fault_line()) return std::nullopt;
  row fault;
  fault.line = *rows.fault_line();
  fault.errors.push_back({*rows.fault_line(), {}, rows.fault()});
  return fault;
}

batch_reader::batch_reader(report_kind report, source read, inputs common, preparing what)
    : impl_(std::make_unique<impl>(report, std::move(read), std::move(common), what)) {}

// Defined here because the unique_ptr needs the complete impl to delete it.
batch_reader::~batch_reader() = default;

bool batch_reader::read_failed() const { return impl_->rows.read_failed(); }

std::optional<batch_reader::row> batch_reader::next() {
  impl& in = *impl_;
  if (in.done) return std::nullopt;
  if (!in.started) {
    in.started = true;
    std::vector<batch_error> errors = in.read_header();
    if (in.rows.fault_line() || in.rows.read_failed()) return in.structure_fault();
    if (!errors.empty()) {
      in.done = true;
      // A faulty header without any data rows gets both errors at once. The record read for this
      // test is lost, which does not matter because done is already set.
      if (in.header_line != 0 && !in.rows.next() && !in.rows.fault_line() &&
          !in.rows.read_failed()) {
        errors.push_back({in.header_line, {}, language::text(phrases::batch_no_rows)});
      }
      return row{errors.front().line, std::nullopt, std::move(errors)};
    }
  }
  const std::optional<csv::record> record = in.rows.next();
  if (!record) {
    if (in.rows.fault_line() || in.rows.read_failed()) return in.structure_fault();
    in.done = true;
    if (in.any_row) return std::nullopt;
    // A sound header with nothing below it is an error, reported once at the header's line; done
    // makes the next call return nothing.
    return row{in.header_line, std::nullopt, {{in.header_line, {}, language::text(phrases::batch_no_rows)}}};
  }
  in.any_row = true;
  row out;
  out.line = record->line;
  // The counts must agree before the fields are matched to in.names by index. Only this row is
  // refused, and the next call goes on with the following one.
  if (record->fields.size() != in.columns) {
    out.errors.push_back({record->line,
                          {},
                          language::text(phrases::batch_field_count,
                                         std::to_string(record->fields.size()),
                                         std::to_string(in.columns))});
    return out;
  }
  // A fresh copy for each row keeps one row's values out of the next. A column replaces the common
  // value of the same name, even with an empty field.
  inputs given = in.common;
  for (std::size_t c = 0; c < record->fields.size(); ++c) given[in.names[c]] = record->fields[c];
  preparation p = prepare(in.report, given, in.what);
  for (input_error& e : p.errors) {
    out.errors.push_back({record->line, std::move(e.option), std::move(e.message)});
  }
  if (out.errors.empty()) out.report = std::move(p.report);
  if (out.report) out.report->line = record->line;
  return out;
}

batch prepare_batch(report_kind report, std::string_view text, const inputs& common) {
  batch out;
  batch_reader rows(report, csv::reader::of_text(text), common);
  // Reading goes on after a faulty row, so the caller gets the errors of the later rows too.
  while (std::optional<batch_reader::row> row = rows.next()) {
    out.errors.insert(out.errors.end(), std::make_move_iterator(row->errors.begin()),
                      std::make_move_iterator(row->errors.end()));
    if (row->report && out.errors.empty()) out.reports.push_back(std::move(*row->report));
  }
  // All or nothing: reports collected before the first error are dropped. With row 1 sound and row
  // 2 faulty, the batch holds errors and no report.
  if (!out.errors.empty()) out.reports.clear();
  return out;
}

}  // namespace quantomat::launcher
