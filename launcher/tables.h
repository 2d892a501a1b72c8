// The table of a ratenplan or einmalplan report as its module prints it,
// run in process: one row a year, the capital at each of the three rates;
// the tables asked where they end, for the savings goals; and the
// Zinsstaffel of a festgeld report.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/figures.h"
#include "launcher/launcher.h"

namespace quantomat::launcher::tables {

struct row {
  std::string month_year;  // as printed: "1/1997", "12/2040"
  // The capital at each rate in Pfennig; nothing where the overflow mark
  // stands.
  std::array<std::optional<std::int64_t>, 3> capital;
};

// The table rows of a report's bytes as the report file gets them (mode 4):
// the lines after the last heading "Monat/Jahr" (the titles above it are a
// person's text) that read as a month, a year and three capitals.
std::vector<row> rows_of(std::string_view report);

// The rows of a ratenplan or einmalplan report built in memory as the
// report file would get it; none when the module refuses the list.
std::vector<row> rows_of(const prepared_report& report);

// The values of a table report's parameter list between the titles and the
// mode: payment (whole DM), month and year of the start, years, agio and
// the three rates (hundredths of a percent), as digit fields.
std::vector<std::string> table_values(report_kind report, long payment, int month, int year,
                                      int years, int agio, const std::array<int, 3>& rates);

// Asks ratenplan (a monthly payment) and einmalplan (a deposit), run in
// process, where their table ends: no titles, no agio, the return as all
// three rates, the first payment in January of first_year.
figures::table_oracle module_tables(int first_year);

// The dates of a festgeld report's list and its credits, one row of the
// Zinsstaffel each: the computation its figures came from
// (figures::festgeld_schedule), run again on the values of its list.
struct zinsstaffel {
  figures::date from, to;
  figures::credit_schedule schedule;
};
zinsstaffel zinsstaffel_of(const prepared_report& report);

}  // namespace quantomat::launcher::tables
