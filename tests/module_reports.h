// Test helpers for the report modules: running a module into memory, and
// the frame's blocks as they appear in every expected report.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/channel.h"
#include "frame/module.h"
#include "tests/report_bytes.h"

namespace quantomat::testing {

using report_function = report_outcome (*)(std::span<const std::string_view>, report_target&);

// Runs the module once into a fresh memory target; returns what reached
// the file (mode 4) or the printer, and fails the test unless it completed.
std::string report_of(report_function run, const std::vector<std::string_view>& parameters);

// The emphasis switches of a mode byte as they stand in the report bytes.
struct emphasis {
  std::string on;
  std::string off;
};
emphasis emphasis_of(char mode);

// The title block with "Titel eins" and "Titel zwei" and the module title
// line given as texts at columns.
std::string title_block(char mode, std::initializer_list<at> module_title);
// The table-form notes block.
std::string table_notes(char mode);
// The result-form notes block, with the savings-goal lines (and advice)
// when asked.
std::string expected_result_notes(char mode, bool savings_goal, bool advice);
// The report end: CR FF.
inline constexpr std::string_view kReportEnd = "\r\f";

// Splits the report into its lines (each ending in LF), without the endings.
std::vector<std::string> lines_of(std::string_view report);

}  // namespace quantomat::testing
