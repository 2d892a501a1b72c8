// einmalplan: interest on a one-time investment, with a table of the
// capital after each year at three rates under yearly compounding.
#pragma once

#include <span>
#include <string_view>

#include "frame/module.h"

namespace quantomat::einmalplan {

// Parameters, in order: title text 1 (at most 58 bytes), ignored, title
// text 2, einzahlung digits(7, 0), startmonat digits(2, 0), startjahr
// digits(4, 0), laufzeit digits(2, 0), agio digits(4, 2), zins1, zins2,
// zins3 digits(4, 2) each, mode byte "1" to "4".
inline constexpr int kParameterCount = 12;

// The module: its parameters and its report.
extern const report_module kReport;
// Writes one report for the parameter list to LPT1 (modes 1 to 3) or to the
// end of QUANTOMA.TXT in the current directory (mode 4):
// run_report(parameters), or into a target: run_report(parameters, target);
// either with the currency last (DM when not given).
inline constexpr module_entry<kReport> run_report{};

}  // namespace quantomat::einmalplan
