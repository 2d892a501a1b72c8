// Batch mode: a report per row of a CSV file, every row checked first.
#include <algorithm>
#include <set>
#include <string>

#include "launcher/csv.h"
#include "launcher/input.h"
#include "launcher/launcher.h"

namespace quantomat::launcher {

std::string describe(const batch_error& error, std::string_view file) {
  std::string out = std::string(file) + ":" + std::to_string(error.line) + ": ";
  if (!error.option.empty()) out += error.option + ": ";
  return out + error.message;
}

batch prepare_batch(report_kind report, std::string_view text, const inputs& common) {
  batch out;
  const csv::table table = csv::read(text);
  if (table.fault_line) {
    out.errors.push_back({*table.fault_line, {}, table.fault});
    return out;
  }
  if (table.records.empty()) {
    out.errors.push_back({1,
                          {},
                          "the file has no header row; the first row names the columns "
                          "with option names, as in " +
                              std::string(options_of(report)[2].name) + "," +
                              std::string(options_of(report)[3].name)});
    return out;
  }
  const csv::record& header = table.records.front();
  const std::span<const option_info> options = options_of(report);
  std::set<std::string, std::less<>> seen;
  std::vector<std::string> names;
  for (const std::string& field : header.fields) names.emplace_back(input::trimmed(field));
  for (const std::string& name : names) {
    const bool known = std::any_of(options.begin(), options.end(),
                                   [&](const option_info& o) { return o.name == name; });
    if (!known) {
      out.errors.push_back(
          {header.line, name.empty() ? std::string() : input::shown_name(name),
           (name.empty() ? std::string("a column has no name")
                         : "is not an option of " + std::string(name_of(report))) +
               "; the columns are named by the options " + option_names(report)});
    } else if (!seen.insert(name).second) {
      out.errors.push_back(
          {header.line, input::shown_name(name), "names two columns; give each option once"});
    }
  }
  if (table.records.size() == 1) {
    out.errors.push_back({header.line, {}, "the file has no rows below its header"});
  }
  if (!out.errors.empty()) return out;

  for (std::size_t r = 1; r < table.records.size(); ++r) {
    const csv::record& row = table.records[r];
    if (row.fields.size() != header.fields.size()) {
      out.errors.push_back({row.line,
                            {},
                            "the row has " + std::to_string(row.fields.size()) +
                                " fields, but the header names " +
                                std::to_string(header.fields.size()) + " columns"});
      continue;
    }
    inputs given = common;
    for (std::size_t c = 0; c < row.fields.size(); ++c) given[names[c]] = row.fields[c];
    preparation p = prepare(report, given);
    for (input_error& e : p.errors) {
      out.errors.push_back({row.line, std::move(e.option), std::move(e.message)});
    }
    if (p.report && out.errors.empty()) {
      p.report->line = row.line;
      out.reports.push_back(std::move(*p.report));
    }
  }
  if (!out.errors.empty()) out.reports.clear();
  return out;
}

}  // namespace quantomat::launcher
