// festgeld: interest on a capital between two calendar dates; the launcher
// computes every figure, the report lays them out.
#pragma once

#include <span>
#include <string_view>

#include "frame/module.h"

namespace quantomat::festgeld {

// Parameters, in order: title text 1 (at most 58 bytes), ignored, title
// text 2, capital digits(12, 2), start year (4), month (2), day (2), end
// year (4), month (2), day (2), interest digits(18, 2), payout digits(18,
// 2), compounding code "J" / "M" / "T" / "K", rate digits(4, 2), interest
// days (5), period days (3), months (5), years (3), mode byte "1" to "4".
inline constexpr int kParameterCount = 19;

// The module: its parameters and its report.
extern const report_module kReport;
// Writes one report for the parameter list to LPT1 (modes 1 to 3) or to the
// end of QUANTOMA.TXT in the current directory (mode 4):
// run_report(parameters), or into a target: run_report(parameters, target);
// either with the currency last (DM when not given).
inline constexpr module_entry<kReport> run_report{};

}  // namespace quantomat::festgeld
