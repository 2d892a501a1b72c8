// zielkapital and zielrente: the report of a savings plan towards a desired
// final capital or a desired monthly pension, with or without capital
// drawdown. One report body; the two programs differ only in their variant
// data. The launcher computes every figure; the report only lays them out.
#pragma once

#include <span>
#include <string_view>

#include "frame/channel.h"
#include "frame/module.h"

namespace quantomat::sparziel {

// Parameters, in order: title text 1, ignored, title text 2, monthly
// pension (zielkapital 7 digits, zielrente 6), duration in years (2),
// yearly return digits(4, 2), drawdown "J" / "N" (1), final capital
// (zielkapital 8 digits, zielrente 9), monthly savings rate (7 / 8),
// one-time deposit (8 / 9), drawdown years (2), year of the first payment
// (4), year of the first result (4), mode byte.
inline constexpr int kParameterCount = 14;

struct variant;
// The variant data of the two programs.
extern const variant& zielkapital;
extern const variant& zielrente;

// Writes one report of the variant to LPT1 (modes 1 to 3) or to the end of
// QUANTOMA.TXT in the current directory (mode 4).
report_outcome run_report(const variant& v, std::span<const std::string_view> parameters);
// As above, into the given target.
report_outcome run_report(const variant& v, std::span<const std::string_view> parameters,
                          report_target& target);
// Closes the variant's output channel without writing, if it is open.
void close_if_open(const variant& v);

}  // namespace quantomat::sparziel
