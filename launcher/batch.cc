// Batch mode: a report per row of a CSV file, every row checked first.
#include <algorithm>
#include <set>
#include <string>

#include "launcher/csv.h"
#include "launcher/input.h"
#include "launcher/launcher.h"
#include "launcher/phrases.h"

namespace quantomat::launcher {

std::string describe(const batch_error& error, std::string_view file, language::spoken in) {
  std::string out = std::string(file) + ":" + std::to_string(error.line) + ": ";
  if (!error.option.empty()) out += error.option + ": ";
  return out + error.message.in(in);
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
                          language::text(phrases::batch_no_header,
                                         std::string(options_of(report)[2].name) + "," +
                                             std::string(options_of(report)[3].name))});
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
      std::vector<std::string_view> option_names_list;
      for (const option_info& o : options) option_names_list.push_back(o.name);
      const std::string_view near = language::nearest(name, option_names_list);
      out.errors.push_back(
          {header.line, name.empty() ? std::string() : input::shown_name(name),
           name.empty() ? language::text(phrases::batch_unnamed_column, option_names(report))
           : !near.empty()
               ? language::text(phrases::batch_not_a_column_near, std::string(name_of(report)),
                                std::string(near))
               : language::text(phrases::batch_not_a_column, std::string(name_of(report)),
                                option_names(report))});
    } else if (!seen.insert(name).second) {
      out.errors.push_back({header.line, input::shown_name(name), language::text(phrases::batch_twice)});
    }
  }
  if (table.records.size() == 1) {
    out.errors.push_back({header.line, {}, language::text(phrases::batch_no_rows)});
  }
  if (!out.errors.empty()) return out;

  for (std::size_t r = 1; r < table.records.size(); ++r) {
    const csv::record& row = table.records[r];
    if (row.fields.size() != header.fields.size()) {
      out.errors.push_back({row.line,
                            {},
                            language::text(phrases::batch_field_count,
                                           std::to_string(row.fields.size()),
                                           std::to_string(header.fields.size()))});
      continue;
    }
    inputs given = common;
    for (std::size_t c = 0; c < row.fields.size(); ++c) given[names[c]] = row.fields[c];
    preparation p = prepare(report, given);
    for (input_error& e : p.errors) {
      out.errors.push_back({row.line, std::move(e.option), std::move(e.message)});
    }
    if (p.report && out.errors.empty()) out.reports.push_back(std::move(*p.report));
  }
  if (!out.errors.empty()) out.reports.clear();
  return out;
}

}  // namespace quantomat::launcher
