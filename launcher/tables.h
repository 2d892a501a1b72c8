// The table of a ratenplan or einmalplan report as its module prints it:
// one row a year, the capital at each of the three rates.
#pragma once

#include <gmpxx.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quantomat::launcher::tables {

struct row {
  std::string month_year;  // as printed: "1/1997", "12/2040"
  // The capital at each rate in Pfennig; nothing where the overflow mark
  // stands.
  std::array<std::optional<mpz_class>, 3> capital;
};

// The table rows of a report's bytes as the report file gets them (mode 4):
// the lines after the last heading "Monat/Jahr" (the titles above it are a
// person's text) that read as a month, a year and three capitals.
std::vector<row> rows_of(std::string_view report);

}  // namespace quantomat::launcher::tables
