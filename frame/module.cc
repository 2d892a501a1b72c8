#include "frame/module.h"

#include <new>

#include "frame/posix_target.h"

namespace quantomat {

namespace {

// Steps 0 to 4 of the run order: the bound list when the report may be
// written, or the outcome that ends the invocation.
struct start {
  std::optional<parameter_list> list;
  report_outcome outcome;
};

start start_report(module_state& state, const report_module& module,
                   std::span<const std::string_view> parameters, report_target& target) {
  binding bound = bind_parameters(module.name, module.parameters, parameters);
  if (!bound.list) {
    return {std::nullopt, report_outcome::rejected(state.return_code, std::move(bound.fault))};
  }
  if (!state.channel_bound) state.channel_bound = true;

  const std::optional<report_mode> mode = mode_of_byte(bound.list->mode());
  if (!mode) return {std::nullopt, report_outcome::rejected(state.return_code)};

  if (auto failure = state.channel.open(*mode, target)) {
    return {std::nullopt, report_outcome::channel_failure(state.return_code, *failure)};
  }
  return {bound.list, report_outcome::completed(state.return_code)};
}

// Steps 6 and 7: the report end, the close and the return code.
report_outcome end_report(module_state& state) {
  if (auto failure = finish_report(state.channel)) {
    return report_outcome::channel_failure(state.return_code, *failure);
  }
  return report_outcome::completed(state.return_code);
}

}  // namespace

report_outcome run_report(module_state& state, const report_module& module,
                          std::span<const std::string_view> parameters, report_target& target,
                          currency unit) {
  try {
    start started = start_report(state, module, parameters, target);
    if (!started.list) return started.outcome;
    report_writer writer(state.channel, unit);
    module.write_body(writer, *started.list);
    return end_report(state);
  } catch (const std::bad_alloc&) {
    state.channel.close_if_open();
    return report_outcome::channel_failure(state.return_code, error_number::other);
  }
}

report_outcome run_report(const report_module& module, std::span<const std::string_view> parameters,
                          report_target& target, currency unit) {
  module_state state;
  return run_report(state, module, parameters, target, unit);
}

report_outcome run_report(const report_module& module, std::span<const std::string_view> parameters,
                          currency unit) {
  posix_target target;
  return run_report(module, parameters, target, unit);
}

}  // namespace quantomat
