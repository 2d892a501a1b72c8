// sparplan in process beside ratenplan: a 99-year monthly plan with a
// Dynamik prepared and built into its report bytes, against ratenplan's 99
// years the same way; the table alone; and a solve for the rate against
// that one table. bench/compare.sh prints their ratios.
#include <benchmark/benchmark.h>

#include <string>

#include "launcher/launcher.h"
#include "launcher/savings_plan.h"

namespace quantomat {
namespace {

using launcher::inputs;
using launcher::report_kind;

// Times two reports from their text inputs to finished bytes, then the savings plan's calculation
// without any text. prepare_and_build runs both launcher steps in every iteration, so reading the
// inputs is counted too. The table and solve benchmarks start from plan_of_99_years, which repeats
// the figures of kSparplan as integers; both must change together for the timings to stay
// comparable.
const inputs kRatenplan = {{"titel1", "Sparplan"}, {"einzahlung", "100"}, {"start", "03/1926"},
                           {"laufzeit", "99"}, {"agio", "5"}, {"zins", "5 6,5 8"}};
const inputs kSparplan = {{"titel1", "Sparplan"}, {"anfangskapital", "5.000"}, {"sparrate", "150,50"},
                          {"dynamik-prozent", "2"}, {"zins", "3"}, {"beginn", "01.03.1926"},
                          {"jahre", "99"}, {"inflation", "2"}};

void prepare_and_build(benchmark::State& state, report_kind report, const inputs& given) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const launcher::preparation p = launcher::prepare(report, given);
    // p.report is dereferenced as it is, so the inputs must be ones that prepare turns into a
    // report.
    const launcher::built_report built = launcher::build(*p.report);
    bytes = built.bytes.size();
    benchmark::DoNotOptimize(built.bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Ratenplan99Years(benchmark::State& state) { prepare_and_build(state, report_kind::ratenplan, kRatenplan); }
void BM_Sparplan99Years(benchmark::State& state) { prepare_and_build(state, report_kind::sparplan, kSparplan); }

launcher::savings_plan::terms plan_of_99_years() {
  launcher::savings_plan::terms plan;
  // Amounts are in cents: 5.000 in kSparplan is 500000 here, and 150,50 is 15050.
  plan.start_capital = 500000;
  plan.rate = 15050;
  // Hundredths of a percent, so 200 is 2 percent; inflation below uses the same scale.
  plan.rise = {launcher::savings_plan::dynamics::kind::percent, 200};
  // Thousandths of a percent, one decimal more than the rise and inflation: 3000 is 3 percent.
  plan.interest = 3000;
  plan.start = std::chrono::year{1926} / 3 / 1;
  // The term counts months: 1188 for 99 years.
  plan.months = 99 * 12;
  plan.inflation = 200;
  return plan;
}

void BM_SparplanTable(benchmark::State& state) {
  // Built before the loop, so only compute is timed.
  const launcher::savings_plan::terms plan = plan_of_99_years();
  for (auto _ : state) {
    const launcher::savings_plan::table t = launcher::savings_plan::compute(plan, launcher::savings_plan::detail::rows);
    benchmark::DoNotOptimize(t.end_capital);
  }
}

void BM_SparplanSolveRate(benchmark::State& state) {
  const launcher::savings_plan::terms plan = plan_of_99_years();
  // Keeps the count of the last solve, so its time can be read against the number of tries and
  // against BM_SparplanTable, which uses the same terms.
  long tries = 0;
  for (auto _ : state) {
    const launcher::savings_plan::solution s =
        launcher::savings_plan::solve(plan, launcher::savings_plan::unknown::rate, 1'000'000'000);
    tries = s.tries;
    benchmark::DoNotOptimize(s.value);
  }
  state.counters["tries"] = static_cast<double>(tries);
}

BENCHMARK(BM_Ratenplan99Years)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sparplan99Years)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparplanTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparplanSolveRate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quantomat

BENCHMARK_MAIN();
