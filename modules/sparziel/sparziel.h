// zielkapital and zielrente: the report of a savings plan towards a desired
// final capital or a desired monthly pension, with or without capital
// drawdown. One report body; the two programs differ only in their variant
// data. The launcher computes every figure; the report only lays them out.
#pragma once

#include <span>
#include <string_view>

#include "frame/module.h"

namespace quantomat::sparziel {

// Parameters, in order: title text 1, ignored, title text 2, monthly
// pension (zielkapital 7 digits, zielrente 6), duration in years (2),
// yearly return digits(4, 2), drawdown "J" / "N" (1), final capital
// (zielkapital 8 digits, zielrente 9), monthly savings rate (7 / 8),
// one-time deposit (8 / 9), drawdown years (2), year of the first payment
// (4), year of the first result (4), mode byte.
inline constexpr int kParameterCount = 14;

// The two modules: their parameters and their report.
extern const report_module zielkapital;
extern const report_module zielrente;

// Writes one report of the module to LPT1 (modes 1 to 3) or to the end of
// QUANTOMA.TXT in the current directory (mode 4):
// run_report(zielkapital, parameters), or into a target:
// run_report(zielkapital, parameters, target); either with the currency
// last (DM when not given).
using quantomat::run_report;

}  // namespace quantomat::sparziel
