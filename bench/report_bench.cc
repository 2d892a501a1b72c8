// Building each of the five reports in memory for its largest case, and
// beside it the naive alternative: the ratenplan and einmalplan tables in
// double, formatted with snprintf (not exact, shown only for its cost).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frame/channel.h"
#include "modules/einmalplan/einmalplan.h"
#include "modules/festgeld/festgeld.h"
#include "modules/ratenplan/ratenplan.h"
#include "modules/sparziel/sparziel.h"

namespace quantomat {
namespace {

using params = std::vector<std::string_view>;

// Times the building of reports in memory, and for two of them a rough calculation in double
// beside it. The exact benchmarks pass a lambda to run_bench, which runs it again and again on one
// memory_target. The double versions start from a block of filler text, compute three capitals for
// each of 99 years and format them with format_amount. They hold their amounts and rates as
// literals that repeat kRatenplan and kEinmalplan, so a change to either list must be made there
// too.
const params kRatenplan = {"Sparplan", "", "Vorschlag", "0100", "03", "1996", "99",
                           "0500", "0500", "0650", "0800", "4"};
const params kEinmalplan = {"Einmalanlage", "", "Vorschlag", "0010000", "01", "1995", "99",
                            "0500", "0500", "0600", "0750", "4"};
const params kZielkapital = {"Sparziel", "", "Vorschlag", "0001500", "00", "0750", "J",
                             "00050000", "0000250", "00012000", "15", "2010", "2030", "4"};
const params kZielrente = {"Sparziel", "", "Vorschlag", "002000", "25", "1025", "N",
                           "999999999", "12345678", "000000000", "15", "1998", "2023", "4"};
const params kFestgeld = {"Festgeld", "", "Vorschlag", "001000000000", "1996", "01", "05",
                          "1997", "12", "31", "000000000000550000", "000000000010550000",
                          "J", "0550", "00720", "026", "00011", "001", "4"};

template <class Run>
void run_bench(benchmark::State& state, Run run) {
  memory_target target;
  for (auto _ : state) {
    // The target is reused, so it is emptied before each run; the counter after the loop then
    // gives the size of one report.
    target.file.clear();
    benchmark::DoNotOptimize(run(target));
    benchmark::DoNotOptimize(target.file.data());
  }
  state.counters["bytes"] = static_cast<double>(target.file.size());
}

void BM_Ratenplan(benchmark::State& state) {
  run_bench(state, [](report_target& t) { return ratenplan::run_report(kRatenplan, t); });
}
void BM_Einmalplan(benchmark::State& state) {
  run_bench(state, [](report_target& t) { return einmalplan::run_report(kEinmalplan, t); });
}
void BM_Zielkapital(benchmark::State& state) {
  run_bench(state, [](report_target& t) {
    // One run_report serves both sparziel reports; its first argument selects zielkapital or
    // zielrente.
    return sparziel::run_report(sparziel::zielkapital, kZielkapital, t);
  });
}
void BM_Zielrente(benchmark::State& state) {
  run_bench(state, [](report_target& t) {
    return sparziel::run_report(sparziel::zielrente, kZielrente, t);
  });
}
void BM_Festgeld(benchmark::State& state) {
  run_bench(state, [](report_target& t) { return festgeld::run_report(kFestgeld, t); });
}

// The naive alternative: "%.2f", then "," for "." and "." between groups.
void format_amount(char* out, int width, double value) {
  char plain[64];
  const int n = std::snprintf(plain, sizeof plain, "%.2f", value);
  char grouped[64];
  int g = 0;
  // Without the point and two decimals. For 1234567.89, n is 10 and 7 digits remain; a dot goes in
  // where the digits still to come are a multiple of 3, at i = 1 and i = 4, giving 1.234.567,89.
  // The value must not be negative, as a minus would count as a digit.
  const int integer_digits = n - 3;
  for (int i = 0; i < integer_digits; ++i) {
    if (i > 0 && (integer_digits - i) % 3 == 0) grouped[g++] = '.';
    grouped[g++] = plain[i];
  }
  grouped[g++] = ',';
  grouped[g++] = plain[n - 2];
  grouped[g++] = plain[n - 1];
  // Aligned right in width characters. The precision g is needed because grouped has no
  // terminating zero; out must have room for width + 1 bytes.
  std::snprintf(out, static_cast<std::size_t>(width) + 1, "%*.*s", width, g, grouped);
}

// The fixed lines of a table report, as the baseline appends them.
const std::string kFixedLines(1800, 'x');

void BM_DoubleRatenplan(benchmark::State& state) {
  const double einzahlung = 100, agio = 5, zins[3] = {5, 6.5, 8};
  for (auto _ : state) {
    // Copied anew in every iteration, so the cost of the fixed text is counted with the table.
    std::string report = kFixedLines;
    // The payment less its agio, rounded to cents: 100 − 5 = 95.
    const double anlage = std::round((einzahlung - einzahlung * agio / 100) * 100) / 100;
    const double jahresbetrag = anlage * 12;
    double kapital[3] = {0, 0, 0};
    for (int row = 1; row <= 99; ++row) {
      char line[96];
      std::snprintf(line, sizeof line, "        %2d/%4d      ", 3, 1996 + row);
      for (int i = 0; i < 3; ++i) {
        // The year's payments and their interest join the old capital with its full year's
        // interest. At 8 percent the first row gives 1140 + 0.95 × 8 × 6.5 = 1189.40. The carried
        // capital itself is rounded to cents.
        kapital[i] = std::round((jahresbetrag + anlage / 100 * zins[i] * 6.5 +
                                 kapital[i] * (1 + zins[i] / 100)) * 100) / 100;
        format_amount(line + 21 + 19 * i, 13, kapital[i]);
      }
      report.append(line).append("\r\n");
      // An empty line after every fifth row, 19 in 99 rows.
      if (row % 5 == 0) report.append("\r\n");
    }
    benchmark::DoNotOptimize(report.data());
  }
}

void BM_DoubleEinmalplan(benchmark::State& state) {
  const double einzahlung = 10000, agio = 5, zins[3] = {5, 6, 7.5};
  for (auto _ : state) {
    std::string report = kFixedLines;
    const double anlage = std::round((einzahlung - einzahlung * agio / 100) * 100) / 100;
    // A single payment: every column starts from the same 9500 and only grows by interest.
    double kapital[3] = {anlage, anlage, anlage};
    for (int row = 1; row <= 99; ++row) {
      char line[96];
      std::snprintf(line, sizeof line, "        %2d/%4d     ", 1, 1995 + row);
      for (int i = 0; i < 3; ++i) {
        // Unlike the ratenplan loop, this one carries 4 decimals, cut off and not rounded; cents
        // are made for the output alone. A product of 11801.8203125 is carried as 11801.8203 and
        // formatted as 11801.82.
        kapital[i] = std::trunc(kapital[i] * (1 + zins[i] / 100) * 10000) / 10000;
        format_amount(line + 20 + 19 * i, 14, std::round(kapital[i] * 100) / 100);
      }
      report.append(line).append("\r\n");
      if (row % 5 == 0) report.append("\r\n");
    }
    benchmark::DoNotOptimize(report.data());
  }
}

// The two double versions share their report's name up to the last slash; the other three reports
// have an exact entry only.
BENCHMARK(BM_Ratenplan)->Name("report/ratenplan_99_years/exact");
BENCHMARK(BM_DoubleRatenplan)->Name("report/ratenplan_99_years/double_snprintf");
BENCHMARK(BM_Einmalplan)->Name("report/einmalplan_99_years/exact");
BENCHMARK(BM_DoubleEinmalplan)->Name("report/einmalplan_99_years/double_snprintf");
BENCHMARK(BM_Zielkapital)->Name("report/zielkapital/exact");
BENCHMARK(BM_Zielrente)->Name("report/zielrente/exact");
BENCHMARK(BM_Festgeld)->Name("report/festgeld/exact");

}  // namespace
}  // namespace quantomat

BENCHMARK_MAIN();
