// Running a prepared report through its module, in process.
#include "launcher/launcher.h"

#include <gmp.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "frame/posix_target.h"
#include "modules/einmalplan/einmalplan.h"
#include "modules/festgeld/festgeld.h"
#include "launcher/plan_report.h"
#include "modules/ratenplan/ratenplan.h"
#include "modules/sparziel/sparziel.h"

namespace quantomat::launcher {
namespace {

// The line and status for running out of memory in the arithmetic.
std::string_view g_arithmetic_line;
int g_arithmetic_status = 2;

[[noreturn]] void arithmetic_out_of_memory() {
  // A batch may be under way: nothing of it stays.
  discard_open_batch();
  std::string_view rest = g_arithmetic_line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  std::_Exit(g_arithmetic_status);
}

void* arithmetic_allocate(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) arithmetic_out_of_memory();
  return block;
}

void* arithmetic_reallocate(void* block, std::size_t, std::size_t size) {
  void* moved = std::realloc(block, size);
  if (moved == nullptr) arithmetic_out_of_memory();
  return moved;
}

void arithmetic_free(void* block, std::size_t) { std::free(block); }

}  // namespace

void on_arithmetic_out_of_memory(std::string_view line, int status) {
  g_arithmetic_line = line;
  g_arithmetic_status = status;
  mp_set_memory_functions(arithmetic_allocate, arithmetic_reallocate, arithmetic_free);
}

prepared_report with_mode(prepared_report report, report_mode mode) {
  if (!report.parameters.empty())
    report.parameters.back() = std::string(1, static_cast<char>(mode));
  return report;
}

namespace {

report_mode output_mode_of(const std::vector<std::string>& parameters) {
  if (parameters.empty() || parameters.back().size() != 1) return report_mode::report_file;
  return mode_of_byte(parameters.back()[0]).value_or(report_mode::report_file);
}

}  // namespace

report_mode output_mode(const prepared_report& report) { return output_mode_of(report.parameters); }

namespace {

// The bytes built while preparing, where the build completed and the report
// still has the list and currency they were built from.
const built_report_of_list* kept_build(const prepared_report& report) {
  const built_report_of_list* built = report.built.get();
  if (built == nullptr || built->outcome.what != report_outcome::kind::completed ||
      built->unit != report.unit || built->parameters != report.parameters) {
    return nullptr;
  }
  return built;
}

// What the module does with its channel, with the bytes it built before:
// the open, then the commit of the finished report.
report_outcome replay(const built_report_of_list& built, report_target& target) {
  if (const std::optional<error_number> failure = target.open(output_mode_of(built.parameters))) {
    return report_outcome::channel_failure(built.outcome.return_code, *failure);
  }
  if (const std::optional<error_number> failure = target.commit(built.bytes)) {
    return report_outcome::channel_failure(built.outcome.return_code, *failure);
  }
  return built.outcome;
}

}  // namespace

report_outcome run(const prepared_report& report, report_target& target) {
  if (const built_report_of_list* built = kept_build(report)) return replay(*built, target);
  const std::vector<std::string_view> list(report.parameters.begin(), report.parameters.end());
  // Every call has its own module state: calls on several threads share
  // nothing but the target, which is the caller's.
  switch (report.report) {
    case report_kind::ratenplan:
      return ratenplan::run_report(list, target, report.unit);
    case report_kind::einmalplan:
      return einmalplan::run_report(list, target, report.unit);
    case report_kind::zielkapital:
      return sparziel::run_report(sparziel::zielkapital, list, target, report.unit);
    case report_kind::zielrente:
      return sparziel::run_report(sparziel::zielrente, list, target, report.unit);
    case report_kind::festgeld:
      return festgeld::run_report(list, target, report.unit);
    case report_kind::sparplan:
      if (report.plan == nullptr) return report_outcome::rejected(0, "sparplan without its plan");
      return sparplan::run_report(report.plan->value, output_mode(report), target, report.unit);
  }
  return report_outcome::rejected(0, "unknown report");
}

built_report build(const prepared_report& report) {
  if (const built_report_of_list* built = kept_build(report)) return {built->outcome, built->bytes};
  memory_target target;
  report_outcome outcome = run(report, target);
  return {std::move(outcome), output_mode(report) == report_mode::report_file
                                  ? std::move(target.file)
                                  : std::move(target.printer)};
}

std::shared_ptr<const built_report_of_list> build_to_keep(const prepared_report& report) {
  prepared_report fresh = report;
  fresh.built.reset();
  built_report built = build(fresh);
  return std::make_shared<const built_report_of_list>(
      built_report_of_list{report.parameters, report.unit, std::move(built.outcome),
                           std::move(built.bytes)});
}

}  // namespace quantomat::launcher
