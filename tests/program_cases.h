// Test helpers: one valid parameter list for each of the five programs.
#pragma once

#include <string>
#include <vector>

#include "frame/channel.h"
#include "frame/program.h"

namespace quantomat::testing {

struct program_case {
  std::string name;                 // the program
  std::vector<std::string> fields;  // parameters 1 to n - 1
  report_function run;              // the module's run_report on the real devices
  report_outcome (*run_into)(std::span<const std::string_view>, report_target&);

  // The full argument list with the mode byte.
  std::vector<std::string> arguments(const std::string& mode) const;
};

// ratenplan, einmalplan, zielkapital, zielrente, festgeld, in this order.
const std::vector<program_case>& program_cases();

// The report the module builds in memory for the case and mode.
std::string in_memory_report(const program_case& p, const std::string& mode);

// quantomat sparplan, whose report has no program of its own: the launcher
// and its arguments for one plan (appending to QUANTOMA.TXT), and the report
// it appends, from tests/expected/.
struct launcher_case {
  std::string path;
  std::vector<std::string> arguments;
  std::string report;
};
const launcher_case& sparplan_case();

}  // namespace quantomat::testing
