#include "launcher/launcher.h"

// Placeholder until the computing part lands.
namespace quantomat::launcher {
std::span<const report_kind> all_reports() { return {}; }
std::string_view name_of(report_kind) { return {}; }
std::optional<report_kind> report_named(std::string_view) { return std::nullopt; }
std::span<const option_info> options_of(report_kind) { return {}; }
preparation prepare(report_kind, const inputs&) { return {std::nullopt, {{"", "not built yet"}}}; }
prepared_report with_mode(prepared_report report, report_mode) { return report; }
report_outcome run(const prepared_report&, report_target&) { return report_outcome::rejected(0); }
built_report build(const prepared_report&) { return {report_outcome::rejected(0), {}}; }
}  // namespace quantomat::launcher
