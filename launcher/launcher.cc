// Running a prepared report through its module, in process.
#include "launcher/launcher.h"

#include <string_view>
#include <vector>

#include "modules/einmalplan/einmalplan.h"
#include "modules/festgeld/festgeld.h"
#include "modules/ratenplan/ratenplan.h"
#include "modules/sparziel/sparziel.h"

namespace quantomat::launcher {

prepared_report with_mode(prepared_report report, report_mode mode) {
  if (!report.parameters.empty())
    report.parameters.back() = std::string(1, static_cast<char>(mode));
  return report;
}

report_mode output_mode(const prepared_report& report) {
  if (report.parameters.empty() || report.parameters.back().size() != 1) {
    return report_mode::report_file;
  }
  return mode_of_byte(report.parameters.back()[0]).value_or(report_mode::report_file);
}

report_outcome run(const prepared_report& report, report_target& target) {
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
  }
  return report_outcome::rejected(0, "unknown report");
}

built_report build(const prepared_report& report) {
  memory_target target;
  report_outcome outcome = run(report, target);
  return {std::move(outcome), output_mode(report) == report_mode::report_file
                                  ? std::move(target.file)
                                  : std::move(target.printer)};
}

}  // namespace quantomat::launcher
