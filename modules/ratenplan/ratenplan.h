// ratenplan: interest on a regular monthly payment, with a table of the
// capital after each year at three rates side by side.
#pragma once

#include <span>
#include <string_view>

#include "frame/channel.h"
#include "frame/module.h"

namespace quantomat::ratenplan {

// Parameters, in order: title text 1 (at most 58 bytes), ignored, title
// text 2, einzahlung digits(4, 0), startmonat digits(2, 0), startjahr
// digits(4, 0), laufzeit digits(2, 0), agio digits(4, 2), zins1, zins2,
// zins3 digits(4, 2) each, mode byte "1" to "4".
inline constexpr int kParameterCount = 12;

// Writes one report for the parameter list to LPT1 (modes 1 to 3) or to the
// end of QUANTOMA.TXT in the current directory (mode 4).
report_outcome run_report(std::span<const std::string_view> parameters);
// As above, into the given target.
report_outcome run_report(std::span<const std::string_view> parameters, report_target& target);
// Closes the output channel without writing its report, if it is open.
void close_if_open();

}  // namespace quantomat::ratenplan
