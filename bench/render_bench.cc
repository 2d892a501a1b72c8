// Rendering a ratenplan report of 99 years (three pages and a chart) beside
// building the same report in memory: reading, each format, and the whole
// path from parameters to a PDF.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "frame/channel.h"
#include "modules/ratenplan/ratenplan.h"
#include "render/render.h"

namespace quantomat {
namespace {

// Times the path of one report from parameters to finished output, by stage and as a whole.
// build_report runs ratenplan into a memory_target and returns its printer bytes, read_report
// turns these into a document, and draw turns that into files of one format. The read and draw
// benchmarks prepare their input before the loop, so each counts its own stage only, while
// BM_ParametersToPdf repeats all three in every iteration.
const std::vector<std::string_view> kRatenplan99 = {"Sparplan", "", "Vorschlag", "0100", "03", "1996", "99",
                                                    "0500", "0500", "0650", "0800", "2"};

std::string build_report() {
  memory_target target;
  ratenplan::run_report(kRatenplan99, target);
  return target.printer;
}

void BM_BuildReport(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_report());
}

void BM_Read(benchmark::State& state) {
  const std::string bytes = build_report();
  for (auto _ : state) benchmark::DoNotOptimize(render::read_report(bytes));
  // Gives the throughput in bytes per second; the iteration count is final only after the loop.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Draw(benchmark::State& state, render::format to) {
  const render::document doc = render::read_report(build_report());
  // Declared outside the loop because the counters are set after it.
  std::size_t size = 0;
  std::size_t files = 0;
  for (auto _ : state) {
    // The drawing is destroyed at the end of each iteration, so freeing its files is part of the
    // measured time.
    const render::drawing d = render::draw(doc, to);
    // Restarted each round, so output_bytes is the size of one drawing over all its files and not
    // a running total.
    size = 0;
    for (const auto& f : d.files) size += f.size();
    files = d.files.size();
    benchmark::DoNotOptimize(size);
  }
  state.counters["output_bytes"] = static_cast<double>(size);
  state.counters["files"] = static_cast<double>(files);
}

void BM_ParametersToPdf(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(render::draw(render::read_report(build_report()), render::format::pdf));
  }
}

BENCHMARK(BM_BuildReport)->Name("ratenplan_99_years/build_in_memory")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read)->Name("ratenplan_99_years/read")->Unit(benchmark::kMicrosecond);
// BENCHMARK_CAPTURE binds the format to the parameter of BM_Draw; Name replaces the label built
// from the second argument. The units differ between formats, which matters when figures are
// compared.
BENCHMARK_CAPTURE(BM_Draw, pdf, render::format::pdf)->Name("ratenplan_99_years/draw_pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw, png, render::format::png)->Name("ratenplan_99_years/draw_png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw, svg, render::format::svg)->Name("ratenplan_99_years/draw_svg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw, html, render::format::html)->Name("ratenplan_99_years/draw_html")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Draw, text, render::format::text)->Name("ratenplan_99_years/draw_text")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParametersToPdf)->Name("ratenplan_99_years/parameters_to_pdf")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quantomat

BENCHMARK_MAIN();
